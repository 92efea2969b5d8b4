// The one output writer: what each kind of path becomes after a write, what is left behind when a
// write fails, and the one-line reasons. Everything happens in the test's own scratch folder;
// device nodes are made there, never taken from /dev.
#include "formats/safe_output.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

class SafeOutputTest : public test_support::ScratchDirTest {
 protected:
  // The names in `folder` (the scratch folder when empty), sorted: temporaries left behind show.
  std::vector<std::string> Names(fs::path folder = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? dir_ : folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static struct stat Lstat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
  }
  static mode_t Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
};

// A new path, a regular file, or a symlink to one: the file is replaced whole by a rename (a new
// inode), keeps its permission bits, and a symlink stays a symlink to the same name.
TEST_F(SafeOutputTest, FilesAreReplacedWholeAndKeepTheirMode) {
  struct Case {
    const char* name;
    // Makes what the output path names beforehand; returns the path written and the file that
    // should receive the bytes.
    std::function<std::pair<fs::path, fs::path>(const fs::path&)> make;
    mode_t mode;  // expected permission bits of the written file
  };
  const auto regular = [](const fs::path& path, mode_t mode) {
    std::ofstream(path) << "old contents";
    ::chmod(path.c_str(), mode);
  };
  const Case cases[] = {
      {"new path",
       [](const fs::path& d) {
         return std::pair{d / "out.bin", d / "out.bin"};
       },
       0666 & ~Umask()},
      {"regular file, executable",
       [&](const fs::path& d) {
         regular(d / "prog", 0751);
         return std::pair{d / "prog", d / "prog"};
       },
       0751},
      // Root may write any file, as the shell's '>' lets it; a user's refusal is tested below.
      {"regular file, read-only, written by root",
       [&](const fs::path& d) {
         regular(d / "ro.txt", 0440);
         return std::pair{d / "ro.txt", d / "ro.txt"};
       },
       0440},
      {"symlink to a file in another folder",
       [&](const fs::path& d) {
         fs::create_directories(d / "real");
         fs::create_directories(d / "links");
         regular(d / "real" / "target.bin", 0640);
         fs::create_symlink("../real/target.bin", d / "links" / "link");
         return std::pair{d / "links" / "link", d / "real" / "target.bin"};
       },
       0640},
      {"chain of symlinks",
       [&](const fs::path& d) {
         regular(d / "target.bin", 0600);
         fs::create_symlink("target.bin", d / "first");
         fs::create_symlink(d / "first", d / "second");  // absolute
         return std::pair{d / "second", d / "target.bin"};
       },
       0600},
      {"dangling symlink",
       [](const fs::path& d) {
         fs::create_symlink("made.bin", d / "link");
         return std::pair{d / "link", d / "made.bin"};
       },
       0666 & ~Umask()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode == 0440 && ::geteuid() != 0) continue;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const auto [path, file] = c.make(dir_);
    std::vector<std::pair<fs::path, fs::path>> links;  // every symlink and what it names
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.is_symlink()) links.emplace_back(entry.path(), fs::read_symlink(entry.path()));
    }
    const bool existed = fs::exists(file);
    const ino_t old_inode = existed ? Lstat(file).st_ino : 0;
    const std::vector<std::string> names_before = Names(file.parent_path());

    EXPECT_TRUE(formats::ReplacesWholeFile(path));
    std::string error;
    ASSERT_TRUE(formats::WriteFileSafely(path, Bytes("new contents\n"), error)) << error;

    EXPECT_EQ(Read(file), "new contents\n");
    const struct stat written = Lstat(file);
    EXPECT_TRUE(S_ISREG(written.st_mode));
    EXPECT_EQ(written.st_mode & 07777, c.mode);
    if (existed) {
      EXPECT_NE(written.st_ino, old_inode) << "rewritten in place, not replaced";
    }
    for (const auto& [link, names] : links) {
      EXPECT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link), names) << link;
    }
    std::vector<std::string> names_after = Names(file.parent_path());
    if (!existed) std::erase(names_after, file.filename().string());
    EXPECT_EQ(names_after, names_before) << "a temporary file was left behind";
  }
}

// While the output is open, its bytes are in a temporary file beside the file it replaces (the
// same folder, so the rename is atomic), and the old file is untouched until Commit.
TEST_F(SafeOutputTest, TheTemporarySitsBesideTheFileItReplacesUntilCommit) {
  fs::create_directories(dir_ / "real");
  std::ofstream(dir_ / "real" / "target.bin") << "old";
  fs::create_symlink("real/target.bin", dir_ / "link");

  formats::SafeOutput out;
  std::string error;
  ASSERT_TRUE(out.Open(dir_ / "link", error)) << error;
  EXPECT_FALSE(out.in_place());
  out.Write(Bytes("new"));
  ASSERT_EQ(std::fflush(out.stream()), 0);
  const std::vector<std::string> during = Names(dir_ / "real");
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0], "target.bin");
  EXPECT_TRUE(during[1].starts_with("target.bin.partial-")) << during[1];
  EXPECT_EQ(Read(dir_ / "real" / during[1]), "new");
  EXPECT_EQ(Read(dir_ / "real" / "target.bin"), "old");

  ASSERT_TRUE(out.Commit(error)) << error;
  EXPECT_EQ(Names(dir_ / "real"), std::vector<std::string>{"target.bin"});
  EXPECT_EQ(Read(dir_ / "real" / "target.bin"), "new");
}

// A write that fails, or an output dropped without Commit, leaves the old file as it was and no
// temporary file; the reason is the system's, on one line.
TEST_F(SafeOutputTest, AFailedOrAbandonedWriteLeavesTheOldFileAndNoTemporary) {
  const fs::path path = dir_ / "kept.bin";
  const std::vector<uint8_t> big(64 * 1024, 0x5A);
  struct Case {
    const char* name;
    std::function<bool(formats::SafeOutput&, std::string&)> write;  // false: Commit failed
    const char* reason;                                             // empty: no Commit
  };
  const Case cases[] = {
      {"Write past the file size limit",
       [&](formats::SafeOutput& out, std::string& error) {
         out.Write(big);
         return out.Commit(error);
       },
       "File too large"},
      {"stream() past the file size limit",
       [&](formats::SafeOutput& out, std::string& error) {
         std::fwrite(big.data(), 1, big.size(), out.stream());
         return out.Commit(error);
       },
       "File too large"},
      {"dropped without Commit",
       [&](formats::SafeOutput& out, std::string&) {
         out.Write(Bytes("never seen"));
         return false;
       },
       ""},
  };
  // Writes beyond 4 KiB fail with EFBIG (the limit holds for root too) instead of raising SIGXFSZ.
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path) << "old contents";
    ::chmod(path.c_str(), 0640);
    std::string error;
    bool committed = false;
    {
      formats::SafeOutput out;
      ASSERT_TRUE(out.Open(path, error)) << error;
      rlimit old_limit{};
      ::getrlimit(RLIMIT_FSIZE, &old_limit);
      rlimit limit = old_limit;
      limit.rlim_cur = 4096;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      committed = c.write(out, error);
      ::setrlimit(RLIMIT_FSIZE, &old_limit);
    }
    EXPECT_FALSE(committed);
    if (*c.reason != '\0') {
      EXPECT_EQ(error, path.string() + ": " + c.reason);
    }
    EXPECT_EQ(Read(path), "old contents");
    EXPECT_EQ(Lstat(path).st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.bin"});
  }
  ::sigaction(SIGXFSZ, &old_action, nullptr);
}

// Paths that name nothing writable are refused with one line and left exactly as they were.
TEST_F(SafeOutputTest, FoldersSocketsAndMissingFoldersAreRefusedWithOneLine) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(dir_ / "folder" / "inside.txt") << "kept";
  fs::create_symlink("folder", dir_ / "link-to-folder");
  const fs::path socket_path = dir_ / "socket";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::ofstream(dir_ / "file") << "a file, not a folder";

  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {dir_ / "folder", "Is a directory"},
      {dir_ / "link-to-folder", "Is a directory"},
      {socket_path, "Not a regular file, a device or a FIFO"},
      {dir_ / "no-such-folder" / "out.wav", "No such file or directory"},
      {dir_ / "file" / "out.wav", "Not a directory"},
  };
  // A name with a terminal's escape sequence in it is shown, never sent.
  std::string error;
  EXPECT_FALSE(formats::WriteFileSafely(dir_ / "folder\x1b]2;x\a" / "out.wav", Bytes("x"), error));
  EXPECT_EQ(error, dir_.string() + "/folder\\033]2;x\\007/out.wav: No such file or directory");
  const std::vector<std::string> before = Names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(formats::WriteFileSafely(c.path, Bytes("x"), error));
    EXPECT_EQ(error, c.path.string() + ": " + c.reason);
  }
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Names(dir_ / "folder"), std::vector<std::string>{"inside.txt"});
  EXPECT_TRUE(fs::is_symlink(dir_ / "link-to-folder"));
  EXPECT_TRUE(fs::is_socket(socket_path));
  EXPECT_FALSE(formats::ReplacesWholeFile(dir_ / "folder"));
  EXPECT_FALSE(formats::ReplacesWholeFile(socket_path));
  ::close(sock);
}

// A FIFO, reached directly or through a symlink, receives the bytes as a stream and stays a FIFO.
TEST_F(SafeOutputTest, AFifoIsWrittenInPlace) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("fifo", dir_ / "link");
  const std::string message(100'000, 'f');  // more than a pipe holds at once
  for (const fs::path& path : {fifo, dir_ / "link"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(formats::ReplacesWholeFile(path));
    std::string received;
    // Opening either end waits for the other, so the reader runs on its own thread.
    std::thread reader([&] {
      std::ifstream in(fifo, std::ios::binary);
      received.assign(std::istreambuf_iterator<char>(in), {});
    });
    std::string error;
    formats::SafeOutput out;
    const bool opened = out.Open(path, error);
    if (!opened) {
      // Let the reader's open return.
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(opened) << error;
    EXPECT_TRUE(!opened || out.in_place());
    if (opened) {
      out.Write(Bytes(message));
      EXPECT_TRUE(out.Commit(error)) << error;
    }
    reader.join();
    EXPECT_EQ(received, message);
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "link"}));
}

// A character device node of our own (never one in /dev) is written in place and stays the same
// device; a device that refuses the bytes gives the system's reason.
TEST_F(SafeOutputTest, ADeviceIsWrittenInPlaceAndStaysADevice) {
  struct Case {
    const char* name;
    dev_t device;
    const char* reason;  // empty when the write succeeds
  };
  const Case cases[] = {
      {"null", makedev(1, 3), ""},
      {"full", makedev(1, 7), "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path node = dir_ / c.name;
    if (::mknod(node.c_str(), S_IFCHR | 0666, c.device) != 0) {
      GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
    }
    const int probe = ::open(node.c_str(), O_WRONLY);
    if (probe < 0) GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
    ::close(probe);

    EXPECT_FALSE(formats::ReplacesWholeFile(node));
    std::string error;
    const bool written = formats::WriteFileSafely(node, Bytes("bytes for the device"), error);
    if (*c.reason == '\0') {
      EXPECT_TRUE(written) << error;
    } else {
      EXPECT_FALSE(written);
      EXPECT_EQ(error, node.string() + ": " + c.reason);
    }
    const struct stat after = Lstat(node);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, c.device);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"full", "null"}));
}

// "-" is standard output: written there, and no file named "-" appears.
TEST_F(SafeOutputTest, DashIsStandardOutput) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  EXPECT_FALSE(formats::ReplacesWholeFile("-"));
  testing::internal::CaptureStdout();
  std::string error;
  formats::SafeOutput out;
  const bool opened = out.Open("-", error);
  if (opened) {
    std::fprintf(out.stream(), "to the terminal ");
    out.Write(Bytes("and on\n"));
  }
  const bool committed = opened && out.Commit(error);
  const std::string printed = testing::internal::GetCapturedStdout();
  fs::current_path(previous);
  EXPECT_TRUE(committed) << error;
  EXPECT_EQ(printed, "to the terminal and on\n");
  EXPECT_TRUE(Names().empty());
}

// Standard output that takes nothing (a pipe whose reader has gone) names itself in the one line.
TEST_F(SafeOutputTest, StandardOutputThatRefusesTheBytesSaysSo) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old_action), 0);
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  ::dup2(ends[1], STDOUT_FILENO);
  std::string error;
  formats::SafeOutput out;
  const bool opened = out.Open("-", error);
  if (opened) out.Write(Bytes("nobody reads this\n"));
  const bool committed = opened && out.Commit(error);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(ends[1]);
  std::clearerr(stdout);
  ::sigaction(SIGPIPE, &old_action, nullptr);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(committed);
  EXPECT_EQ(error, "standard output: Broken pipe");
}

// The user the refusal tests run as: nobody, when the tests run as root.
constexpr uid_t kNobody = 65534;

// Runs `write` in a child process as a user other than root (nobody, when the test runs as root)
// and returns the error line it gave, "" when it wrote.
std::string ErrorOfAnUnprivilegedWrite(const std::function<std::string()>& write) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    if (::geteuid() == 0 &&
        (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
         ::setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(3);
    }
    const std::string error = write();
    const ssize_t ignored = ::write(ends[1], error.data(), error.size());
    static_cast<void>(ignored);
    _exit(0);
  }
  ::close(ends[1]);
  std::string error;
  char buffer[512];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return error;
}

// In a folder anyone may write, a file that the user may not write is refused as the shell's '>'
// refuses it, and stays as it was; one the user may write is replaced. Reached through a symlink
// or with other hard links, the answer is the same.
TEST_F(SafeOutputTest, AFileTheUserMayNotWriteIsRefusedAndUntouched) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);  // the rename alone would be allowed
  struct Case {
    const char* name;
    mode_t mode;    // of the existing file, owned by the test's user
    bool via_link;  // written through a symlink
    bool hard_linked;
    bool refused;
  };
  const Case cases[] = {
      {"read-only", 0444, false, false, true},
      {"read-only, through a symlink", 0444, true, false, true},
      {"read-only, with another hard link", 0444, false, true, true},
      {"writable by all", 0666, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "ro.wav";
    std::ofstream(file) << "old contents";
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.hard_linked) fs::create_hard_link(file, dir_ / "other-name");
    if (c.via_link) fs::create_symlink("ro.wav", dir_ / "link");
    const fs::path path = c.via_link ? dir_ / "link" : file;
    const std::string error = ErrorOfAnUnprivilegedWrite([&] {
      std::string reason;
      return formats::WriteFileSafely(path, Bytes("new contents"), reason) ? std::string() : reason;
    });
    if (c.refused) {
      EXPECT_EQ(error, path.string() + ": Permission denied");
      EXPECT_EQ(Read(file), "old contents");
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Read(file), "new contents");
    }
    std::error_code ignored;
    fs::remove(dir_ / "other-name", ignored);
    fs::remove(dir_ / "link", ignored);
    EXPECT_EQ(Names(), std::vector<std::string>{"ro.wav"}) << "a temporary file was left behind";
    fs::remove(file);
  }
}

// A file with other hard links is written in place: every name sees the new contents (shorter
// than the old, so the end is cut), the inode is the same, and no temporary stays. A write that
// fails leaves every name with the old contents.
TEST_F(SafeOutputTest, AFileWithOtherHardLinksIsWrittenInPlace) {
  const fs::path first = dir_ / "first.log";
  const fs::path second = dir_ / "second.log";
  std::ofstream(first) << "the old contents, longer than the new";
  ASSERT_EQ(::chmod(first.c_str(), 0640), 0);
  fs::create_hard_link(first, second);
  fs::create_symlink("second.log", dir_ / "link");
  const ino_t inode = Lstat(first).st_ino;

  std::string error;
  ASSERT_TRUE(formats::WriteFileSafely(dir_ / "link", Bytes("new\n"), error)) << error;
  for (const fs::path& name : {first, second}) {
    EXPECT_EQ(Read(name), "new\n") << name;
    EXPECT_EQ(Lstat(name).st_ino, inode) << name;
    EXPECT_EQ(Lstat(name).st_mode & 07777, 0640u) << name;
  }
  EXPECT_EQ(Lstat(first).st_nlink, 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"first.log", "link", "second.log"}));

  // Past the file size limit: the temporary fails before anything reaches the linked file.
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  {
    formats::SafeOutput out;
    ASSERT_TRUE(out.Open(first, error)) << error;
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    out.Write(std::vector<uint8_t>(64 * 1024, 0x5A));
    EXPECT_FALSE(out.Commit(error));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
  }
  ::sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(error, first.string() + ": File too large");
  EXPECT_EQ(Read(second), "new\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"first.log", "link", "second.log"}));
}

// The outputs of one run are put in place together or not at all: when one of them fails, the
// others keep their old contents (or stay unmade) and no temporary stays.
TEST_F(SafeOutputTest, OutputsCommittedTogetherAreAllWrittenOrNone) {
  const fs::path log = dir_ / "run.log";
  const fs::path wav = dir_ / "run.wav";
  const fs::path vgm = dir_ / "run.vgm";  // new
  struct Case {
    const char* name;
    size_t wav_size;  // past the 4 KiB file size limit: the wav fails
    bool committed;
  };
  const Case cases[] = {
      {"all whole", 100, true},
      {"the second fails", 64 * 1024, false},
  };
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(log) << "old log";
    std::ofstream(wav) << "old wav";
    fs::remove(vgm);
    formats::SafeOutput log_out, wav_out, vgm_out, never_opened;
    std::string error;
    ASSERT_TRUE(log_out.Open(log, error) && wav_out.Open(wav, error) && vgm_out.Open(vgm, error))
        << error;
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    log_out.Write(Bytes("new log"));
    wav_out.Write(std::vector<uint8_t>(c.wav_size, 0x5A));
    vgm_out.Write(Bytes("new vgm"));
    formats::SafeOutput* const outputs[] = {&log_out, &never_opened, &wav_out, &vgm_out};
    const bool committed = formats::CommitTogether(outputs, error);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(committed, c.committed) << error;
    if (c.committed) {
      EXPECT_EQ(Read(log), "new log");
      EXPECT_EQ(Read(wav).size(), c.wav_size);
      EXPECT_EQ(Read(vgm), "new vgm");
      EXPECT_EQ(Names(), (std::vector<std::string>{"run.log", "run.vgm", "run.wav"}));
    } else {
      EXPECT_EQ(error, wav.string() + ": File too large");
      EXPECT_EQ(Read(log), "old log");
      EXPECT_EQ(Read(wav), "old wav");
      EXPECT_EQ(Names(), (std::vector<std::string>{"run.log", "run.wav"}));
    }
  }
  ::sigaction(SIGXFSZ, &old_action, nullptr);
}

// RemoveTemporaries (a signal handler's clean-up) removes the temporary of every output still
// open, wherever the run has moved to since, and nothing else: committed files and the old files
// the outputs would replace stay. The process is then ending, and makes no temporary after it;
// so all this happens in a child process of its own.
TEST_F(SafeOutputTest, RemoveTemporariesRemovesOnlyTheLiveTemporaries) {
  std::ofstream(dir_ / "old.bin") << "old";
  const auto in_the_child = [&] {
    const auto check = [](bool holds, const char* what) {
      if (!holds) {
        std::fprintf(stderr, "%s\n", what);
        std::_Exit(1);
      }
    };
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    std::string error;
    check(formats::WriteFileSafely("committed.bin", Bytes("done"), error), "committed.bin");
    formats::SafeOutput replacing, fresh, too_late;
    check(replacing.Open("old.bin", error), "old.bin");  // relative: listed as absolute
    fs::current_path(previous);
    check(fresh.Open(dir_ / "fresh.bin", error), "fresh.bin");
    fresh.Write(Bytes("unfinished"));
    check(Names().size() == 4, "two temporaries beside the files");

    formats::RemoveTemporaries();
    check(Names() == std::vector<std::string>{"committed.bin", "old.bin"}, "removed");
    formats::RemoveTemporaries();  // again: nothing more goes
    check(Names() == std::vector<std::string>{"committed.bin", "old.bin"}, "removed once");
    check(!too_late.Open(dir_ / "late.bin", error), "a temporary made after the end");
    check(error == (dir_ / "late.bin").string() + ": Interrupted system call", error.c_str());
    std::_Exit(0);
  };
  EXPECT_EXIT(in_the_child(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"committed.bin", "old.bin"}));
  EXPECT_EQ(Read(dir_ / "old.bin"), "old");
  EXPECT_EQ(Read(dir_ / "committed.bin"), "done");
}

}  // namespace
