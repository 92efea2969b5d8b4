#include "formats/safe_output.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include "formats/printable_text.h"

namespace formats {

namespace fs = std::filesystem;

namespace {

// What a path names once its symlinks are followed, and so how it is written.
enum class Kind {
  kMissing,  // nothing yet: a new file (perhaps the target of a dangling symlink)
  kRegular,  // a regular file: replaced whole
  kInPlace,  // a character or block device, a FIFO: written as a stream
  kRefused,  // a folder, a socket: never written
  kFailed,   // the path could not be looked at
};

struct Resolved {
  Kind kind = Kind::kFailed;
  fs::path path;  // the path with every symlink followed
  struct stat info {};
  int error_number = 0;  // for kFailed
  std::string reason;    // for kRefused
};

// The kernel's own limit on symlinks followed in one path lookup.
constexpr int kMaxLinks = 40;

// Follows symlinks one at a time (rather than through realpath) so that a dangling link still
// names the file it points to: writing through it creates that file and leaves the link a link.
Resolved Resolve(const fs::path& path) {
  Resolved resolved;
  resolved.path = path;
  for (int links = 0;; ++links) {
    if (::lstat(resolved.path.c_str(), &resolved.info) != 0) {
      resolved.error_number = errno;
      resolved.kind = errno == ENOENT ? Kind::kMissing : Kind::kFailed;
      return resolved;
    }
    if (!S_ISLNK(resolved.info.st_mode)) break;
    if (links == kMaxLinks) {
      resolved.error_number = ELOOP;
      return resolved;
    }
    std::error_code code;
    const fs::path link = fs::read_symlink(resolved.path, code);
    if (code) {
      resolved.error_number = code.value();
      return resolved;
    }
    resolved.path = link.is_absolute() ? link : resolved.path.parent_path() / link;
  }
  const mode_t mode = resolved.info.st_mode;
  if (S_ISREG(mode)) {
    resolved.kind = Kind::kRegular;
  } else if (S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode)) {
    resolved.kind = Kind::kInPlace;
  } else {
    resolved.kind = Kind::kRefused;
    // The operating system's own words for a folder; a socket has none that fit.
    resolved.reason = S_ISDIR(mode) ? std::generic_category().message(EISDIR)
                                    : "Not a regular file, a device or a FIFO";
  }
  return resolved;
}

std::string Reason(int error_number) {
  return std::generic_category().message(error_number);
}

constexpr std::string_view kTemporaryMark = ".partial-";
constexpr size_t kRandomLetters = 6;

// Six letters or digits, so that concurrent writers of one path never share a temporary file.
std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(kRandomLetters, ' ');
  for (char& c : suffix) c = kLetters[pick(random)];
  return suffix;
}

// The process-wide list of live temporary files, read by RemoveTemporaries from a signal
// handler: fixed slots, each claimed and released with atomic operations on its state, so that
// a handler never sees a name half written or a slot handed to another file while it unlinks.
// A slot is claimed with its name before the file is created (kClaimed) and is live once it
// exists; the claiming thread holds the ending signals back meanwhile, so a handler on another
// thread may wait for it.
enum SlotState : int { kFree, kClaimed, kLive, kRemoving, kRemoved };
struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
// More temporaries than any run keeps open at once; one beyond them is written as usual but not
// listed, and so not removed by a signal.
constexpr size_t kTemporarySlots = 64;
std::array<TemporarySlot, kTemporarySlots> g_temporaries;
constexpr int kNotListed = -1;
constexpr int kProcessEnding = -2;
// Set by RemoveTemporaries: the process is ending, and no temporary is made after it. Sequentially
// consistent with the slots' states: either the handler sees a slot claimed (and waits for it),
// or the claimer sees this flag (and makes no file).
std::atomic<bool> g_ending{false};

int ClaimSlot(const fs::path& path) {
  std::error_code ignored;
  const std::string absolute = fs::absolute(path, ignored).string();  // the run may change folder
  if (absolute.empty() || absolute.size() >= PATH_MAX) return kNotListed;
  for (size_t i = 0; i < g_temporaries.size(); ++i) {
    TemporarySlot& slot = g_temporaries[i];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(slot.path, absolute.c_str(), absolute.size() + 1);
    if (g_ending.load()) {
      slot.state.store(kFree);
      return kProcessEnding;
    }
    return static_cast<int>(i);
  }
  return g_ending.load() ? kProcessEnding : kNotListed;
}

void SetSlot(int index, SlotState state) {
  if (index >= 0) g_temporaries[static_cast<size_t>(index)].state.store(state);
}

void UnregisterTemporary(int index) {
  if (index < 0) return;
  std::atomic<int>& state = g_temporaries[static_cast<size_t>(index)].state;
  int expected = kLive;
  // A slot that a handler is removing stays its: the process is ending.
  if (!state.compare_exchange_strong(expected, kFree) && expected == kRemoved) state.store(kFree);
}

// The signals that end a run (tools/common/tool_main.h), held back while a temporary file is
// created and listed, and while the files of a commit are put in place: a handler then finds
// every temporary listed, and a commit is never cut in half by them.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~TerminatingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace

void RemoveTemporaries() {
  g_ending.store(true);
  for (TemporarySlot& slot : g_temporaries) {
    int expected = slot.state.load();
    // Another thread is creating this one, with the signals held back: it is done in a moment.
    while (expected == kClaimed) expected = slot.state.load();
    if (expected != kLive || !slot.state.compare_exchange_strong(expected, kRemoving)) continue;
    ::unlink(slot.path);
    slot.state.store(kRemoved);
  }
}

ssize_t SafeOutput::SinkWrite(void* sink_pointer, const char* data, size_t size) {
  Sink& sink = *static_cast<Sink*>(sink_pointer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(sink.fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (sink.first_error == 0) sink.first_error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);  // short: stdio sets the stream's error flag
}

int SafeOutput::SinkClose(void* sink_pointer) {
  Sink& sink = *static_cast<Sink*>(sink_pointer);
  const int result = ::close(sink.fd);
  if (result != 0 && sink.first_error == 0) sink.first_error = errno;
  sink.fd = -1;
  return result;
}

SafeOutput::~SafeOutput() {
  Abandon();
}

std::string SafeOutput::Failure(int error_number) const {
  return Failure(Reason(error_number));
}

std::string SafeOutput::Failure(std::string_view reason) const {
  // The path came from outside: its control characters are shown, never sent to the terminal.
  return (is_stdout_ ? std::string("standard output") : Printable(shown_path_)) + ": " +
         std::string(reason);
}

bool SafeOutput::Open(const fs::path& path, std::string& error) {
  Abandon();
  shown_path_ = path.string();
  sink_ = Sink{};
  is_stdout_ = path == "-";
  if (is_stdout_) {
    stream_ = stdout;
    open_ = true;
    return true;
  }

  const Resolved resolved = Resolve(path);
  switch (resolved.kind) {
    case Kind::kFailed:
      error = Failure(resolved.error_number);
      return false;
    case Kind::kRefused:
      error = Failure(resolved.reason);
      return false;
    case Kind::kInPlace: {
      // No O_CREAT and no O_TRUNC: the node is there and stays what it is.
      const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        error = Failure(errno);
        return false;
      }
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
        ::close(fd);
        error = Failure("it was replaced while being opened");
        return false;
      }
      return OpenStream(fd, error);
    }
    case Kind::kRegular:
      // The rename needs only the folder's permission; the file's own is what the shell's '>'
      // asks for. AT_EACCESS: the effective user, the one that would write.
      if (::faccessat(AT_FDCWD, resolved.path.c_str(), W_OK, AT_EACCESS) != 0) {
        error = Failure(errno);
        return false;
      }
      break;
    case Kind::kMissing:
      break;
  }

  // The temporary file sits beside the file it replaces, so the rename stays within one file
  // system and is atomic. O_EXCL: an existing file of that name is never opened or truncated.
  target_ = resolved.path;
  // A file with other names keeps its inode, so that all of them see what is written.
  copy_into_target_ = resolved.kind == Kind::kRegular && resolved.info.st_nlink > 1;
  int fd = -1;
  int open_error = 0;
  {
    // Created and listed with the ending signals held back, so that a handler never misses it.
    const TerminatingSignalsHeld held;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary_ = target_.parent_path() /
                   (target_.filename().string() + std::string(kTemporaryMark) + RandomSuffix());
      const int slot = ClaimSlot(temporary_);
      if (slot == kProcessEnding) {
        open_error = EINTR;
        break;
      }
      // Readable too: ReplaceStart moves what was written.
      fd = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      open_error = fd >= 0 ? 0 : errno;
      SetSlot(slot, fd >= 0 ? kLive : kFree);
      if (fd >= 0) registry_slot_ = slot;
      if (fd < 0 && open_error != EEXIST) break;
    }
  }
  if (fd < 0) {
    error = Failure(open_error);
    temporary_.clear();
    return false;
  }
  if (resolved.kind == Kind::kRegular && !copy_into_target_) {
    // The replacement keeps the file's owner (when we may give it) and its permission bits: an
    // executable rewritten after linking must stay executable. The owner comes first, as a
    // change of owner clears the set-user-ID bit.
    const struct stat& old = resolved.info;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      error = Failure(errno);
      ::close(fd);
      Abandon();
      return false;
    }
  }
  if (!OpenStream(fd, error)) {
    Abandon();
    return false;
  }
  return true;
}

bool SafeOutput::OpenStream(int fd, std::string& error) {
  sink_ = Sink{fd, 0};
  stream_ = ::fopencookie(&sink_, "w", {nullptr, SinkWrite, nullptr, SinkClose});
  if (stream_ == nullptr) {
    error = Failure(errno);
    ::close(fd);
    sink_ = Sink{};
    return false;
  }
  open_ = true;
  return true;
}

void SafeOutput::Write(std::span<const uint8_t> bytes) {
  if (stream_ == nullptr || bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() && is_stdout_ &&
      sink_.first_error == 0) {
    sink_.first_error = errno != 0 ? errno : EIO;
  }
}

namespace {

// pwrite or pread of all of `bytes` at `offset` (which the file holds, for a read); 0 or the
// errno of the failure.
template <typename Byte, typename Transfer>
int AllAt(Transfer transfer, int fd, std::span<Byte> bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t done = transfer(fd, bytes.data(), bytes.size(), offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return done < 0 ? errno : EIO;
    bytes = bytes.subspan(static_cast<size_t>(done));
    offset += done;
  }
  return 0;
}

// Moves the file's bytes from `from` to its end up by `by`, the last block first so that nothing
// is written over before it has been read.
int MoveUp(int fd, off_t from, off_t by) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  std::vector<uint8_t> block(size_t{1} << 20);
  for (off_t end = info.st_size; end > from;) {
    const off_t length = std::min<off_t>(end - from, static_cast<off_t>(block.size()));
    const std::span<uint8_t> piece(block.data(), static_cast<size_t>(length));
    end -= length;
    if (const int failure = AllAt(::pread, fd, piece, end); failure != 0) return failure;
    if (const int failure = AllAt(::pwrite, fd, piece, end + by); failure != 0) return failure;
  }
  return 0;
}

}  // namespace

void SafeOutput::ReplaceStart(size_t room, std::span<const uint8_t> bytes) {
  if (stream_ == nullptr || temporary_.empty() || bytes.size() < room) {
    if (sink_.first_error == 0) sink_.first_error = EINVAL;
    return;
  }
  errno = 0;
  int failure = std::fflush(stream_) == 0 ? sink_.first_error : (errno != 0 ? errno : EIO);
  if (failure == 0 && bytes.size() > room) {
    failure = MoveUp(sink_.fd, static_cast<off_t>(room), static_cast<off_t>(bytes.size() - room));
  }
  if (failure == 0) failure = AllAt(::pwrite, sink_.fd, bytes, 0);
  if (failure == 0 && ::lseek(sink_.fd, 0, SEEK_END) < 0) failure = errno;
  if (sink_.first_error == 0) sink_.first_error = failure;
}

bool SafeOutput::Finish(std::string& error) {
  // The first failure is the one reported. Standard output is a plain stdio stream, whose error
  // flag may outlive the errno of the write that set it: that is reported as an I/O error.
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  if (!flushed && sink_.first_error == 0) sink_.first_error = errno != 0 ? errno : EIO;
  if (is_stdout_) {
    // Standard output belongs to the process: flushed, never closed. A failure is reported here
    // once; the bytes it held are dropped and its error flag cleared, so that the check of
    // standard output at the end of the run does not report it again.
    stream_ = nullptr;
    open_ = false;
    if (sink_.first_error == 0) return true;
    error = Failure(sink_.first_error);
    ::__fpurge(stdout);
    std::clearerr(stdout);
    return false;
  }
  std::fclose(stream_);  // a failed close is kept in the sink
  stream_ = nullptr;
  if (sink_.first_error != 0) {
    error = Failure(sink_.first_error);
    return false;
  }
  return true;
}

bool SafeOutput::Publish(std::string& error) {
  int failure = 0;
  if (!temporary_.empty()) {
    if (copy_into_target_) {
      failure = CopyIntoTarget();
      if (failure == 0) ::unlink(temporary_.c_str());
    } else if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
      failure = errno;
    }
  }
  if (failure != 0) {
    error = Failure(failure);
    return false;
  }
  UnregisterTemporary(registry_slot_);
  registry_slot_ = kNotListed;
  temporary_.clear();
  open_ = false;
  return true;
}

int SafeOutput::CopyIntoTarget() const {
  const int from = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return errno;
  struct stat finished {};
  const int to = ::fstat(from, &finished) == 0 ? ::open(target_.c_str(), O_WRONLY | O_CLOEXEC) : -1;
  if (to < 0) {
    const int failure = errno;
    ::close(from);
    return failure;
  }
  // The space is taken before the first byte changes, so a full disk leaves the file as it was
  // (where the file system can reserve it; elsewhere a failure part way leaves it part written).
  int failure = 0;
  if (finished.st_size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, finished.st_size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    failure = errno;
  }
  std::vector<char> buffer(1 << 16);
  while (failure == 0) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = errno;
    if (got <= 0) break;
    for (ssize_t done = 0; done < got && failure == 0;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) failure = put < 0 ? errno : EIO;
      if (put > 0) done += put;
    }
  }
  if (failure == 0 && ::ftruncate(to, finished.st_size) != 0) failure = errno;
  if (::close(to) != 0 && failure == 0) failure = errno;
  ::close(from);
  return failure;
}

bool SafeOutput::Commit(std::string& error) {
  if (!open_) {
    error = Failure("it was not opened");
    return false;
  }
  SafeOutput* self = this;
  return CommitTogether(std::span(&self, 1), error);
}

bool CommitTogether(std::span<SafeOutput* const> outputs, std::string& error) {
  const auto abandon_all = [&] {
    for (SafeOutput* out : outputs) out->Abandon();
  };
  for (SafeOutput* out : outputs) {
    if (out->open_ && !out->Finish(error)) {
      abandon_all();
      return false;
    }
  }
  // Every file is whole: now they go into place, with the ending signals held until all have.
  // A rename that fails here (rare: the folder changed under the run) leaves those before it in
  // place; the rest are removed.
  const TerminatingSignalsHeld held;
  for (SafeOutput* out : outputs) {
    if (out->open_ && !out->Publish(error)) {
      abandon_all();
      return false;
    }
  }
  return true;
}

void SafeOutput::Abandon() {
  if (stream_ != nullptr && !is_stdout_) std::fclose(stream_);
  stream_ = nullptr;
  // Only the temporary file this output created is ever removed.
  if (!temporary_.empty()) {
    const TerminatingSignalsHeld held;
    ::unlink(temporary_.c_str());
    UnregisterTemporary(registry_slot_);
  }
  registry_slot_ = kNotListed;
  temporary_.clear();
  open_ = false;
}

bool WriteFileSafely(const fs::path& path, std::span<const uint8_t> bytes, std::string& error) {
  SafeOutput out;
  if (!out.Open(path, error)) return false;
  out.Write(bytes);
  return out.Commit(error);
}

bool WriteFileSafely(const fs::path& path, std::string_view text, std::string& error) {
  return WriteFileSafely(
      path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

bool ReplacesWholeFile(const fs::path& path) {
  if (path == "-") return false;
  // A path that cannot be looked at counts as a file: Open then gives the reason.
  const Kind kind = Resolve(path).kind;
  return kind != Kind::kInPlace && kind != Kind::kRefused;
}

namespace {

// What an output path names: standard output's file for "-", else its target with every
// symlink followed.
struct OutputNode {
  bool exists = false;
  struct stat info {};
  fs::path path;
};

OutputNode NodeOf(const fs::path& path) {
  OutputNode node;
  if (path == "-") {
    node.exists = ::fstat(STDOUT_FILENO, &node.info) == 0;
    node.path = "/dev/stdout";
    return node;
  }
  const Resolved resolved = Resolve(path);
  node.exists = resolved.kind != Kind::kMissing && resolved.kind != Kind::kFailed &&
                ::stat(resolved.path.c_str(), &node.info) == 0;
  std::error_code code;
  node.path = fs::weakly_canonical(fs::absolute(resolved.path, code), code);
  if (code) node.path = resolved.path;
  return node;
}

}  // namespace

bool SameOutput(const fs::path& a, const fs::path& b) {
  const OutputNode first = NodeOf(a);
  const OutputNode second = NodeOf(b);
  if (first.exists && second.exists) {
    return first.info.st_dev == second.info.st_dev && first.info.st_ino == second.info.st_ino;
  }
  return !first.exists && !second.exists && first.path == second.path;
}

std::string FileOfTemporary(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0 ||
      name.size() != mark + kTemporaryMark.size() + kRandomLetters) {
    return {};
  }
  return std::string(name.substr(0, mark));
}

}  // namespace formats
