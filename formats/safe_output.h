// Every file the programs and the build write goes through here, so that an output is either
// complete or untouched, and nothing but a regular file is ever replaced:
//   - a new path, or an existing regular file: written under a temporary name in the same folder,
//     flushed, closed and checked, then renamed into place (an existing file keeps its mode);
//   - an existing file that this user may not write: refused, "PATH: Permission denied", as the
//     shell's '>' refuses it (a writable folder would let the rename through; root may write);
//   - a regular file with other hard links: written under a temporary name as above, then copied
//     into the file at Commit, so that every name of it sees the new contents;
//   - a symlink: followed; the file it points to is replaced by the rule above, the link stays;
//   - a character or block device, a FIFO, or "-" (standard output): written in place as a
//     stream, never renamed over and never removed;
//   - anything else (a folder, a socket): refused.
// Every live temporary file is in a process-wide list, which RemoveTemporaries empties from a
// signal handler (tools/common/tool_main.h installs the handlers).
// A failure removes the temporary file and gives one line, "PATH: REASON" with the operating
// system's reason ("out/x.wav: No such file or directory"; "standard output: Broken pipe" for
// "-"), which a tool prints after its name.
//
//   formats::SafeOutput out;
//   if (!out.Open(path, error)) return false;
//   std::fprintf(out.stream(), ...);      // or out.Write(bytes)
//   if (!out.Commit(error)) return false;  // not committed: the temporary file is removed
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace formats {

class SafeOutput {
 public:
  SafeOutput() = default;
  // An output that was not committed is dropped: its temporary file is removed; a stream written
  // in place keeps what it was given.
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // Creates the temporary file, or opens the device or FIFO, or takes standard output for "-".
  // False, with a one-line reason.
  bool Open(const std::filesystem::path& path, std::string& error);
  // Where to write between Open and Commit.
  std::FILE* stream() const { return stream_; }
  // Writes all of `bytes` to stream(); a failure is remembered and reported by Commit.
  void Write(std::span<const uint8_t> bytes);
  // Puts `bytes` in place of the first `room` bytes written, which were left for a header whose
  // fields are known only at the end (a length, an offset); when `bytes` are more than `room`,
  // everything after the room moves up to make space (the same file in a longer form of its
  // header). Only for a file written through a temporary (not in_place(), where the bytes are
  // gone), and never with fewer bytes than `room`. What is written next goes after the end, as
  // before. A failure is remembered and reported by Commit.
  void ReplaceStart(size_t room, std::span<const uint8_t> bytes);
  // Flushes and closes the output and, for a file, renames it into place. False, with a
  // one-line reason; the temporary file is then removed.
  bool Commit(std::string& error);
  // Whether the output is written in place (standard output, a device, a FIFO).
  bool in_place() const { return open_ && temporary_.empty(); }
  // The file descriptor behind stream(), for a writer that must seek in what it wrote (a video's
  // index) and so writes there itself, never through stream(); -1 before Open.
  int fd() const { return is_stdout_ ? 1 : sink_.fd; }

 private:
  friend bool CommitTogether(std::span<SafeOutput* const> outputs, std::string& error);

  // Commit's two halves. Finish flushes, closes and checks the stream (false, with the reason,
  // leaves the temporary for Abandon); Publish puts a finished file in place.
  bool Finish(std::string& error);
  bool Publish(std::string& error);
  // Copies the finished temporary into the hard-linked target, which keeps its inode.
  int CopyIntoTarget() const;
  // The file descriptor behind stream(), and the errno of its first failed write or close:
  // stdio keeps only an error flag, and the reason given is the operating system's.
  struct Sink {
    int fd = -1;
    int first_error = 0;
  };
  // The stream's write and close (fopencookie), each failure kept in the Sink.
  static ssize_t SinkWrite(void* sink, const char* data, size_t size);
  static int SinkClose(void* sink);

  bool OpenStream(int fd, std::string& error);
  void Abandon();
  // "PATH: REASON", the one-line form of every failure.
  std::string Failure(int error_number) const;
  std::string Failure(std::string_view reason) const;

  std::string shown_path_;           // as the caller named it, for messages
  std::filesystem::path target_;     // the regular file the rename replaces
  std::filesystem::path temporary_;  // empty when written in place
  int registry_slot_ = -1;           // the temporary's place in the process-wide list
  bool copy_into_target_ = false;    // the target has other hard links
  Sink sink_;
  std::FILE* stream_ = nullptr;
  bool open_ = false;
  bool is_stdout_ = false;
};

// Commits several outputs of one run as one: every output is flushed, closed and checked first,
// and only when all of them are whole are the files put in place; otherwise none is, and every
// temporary is removed. An output written in place (standard output, a device, a FIFO) has
// received its bytes as they came and can only be checked. Outputs that were never opened are
// skipped. The signals that end a run wait until the files are in place. False, with the first
// one-line reason.
bool CommitTogether(std::span<SafeOutput* const> outputs, std::string& error);

// Removes every temporary file that a SafeOutput of this process has open, for a handler of a
// signal (or of std::terminate) that ends the process. Async-signal-safe: it reads a fixed list
// with atomic operations and calls unlink alone; it waits for a temporary that another thread is
// creating at that moment. The process is taken to be ending: no temporary is made after it (Open
// fails, "Interrupted system call"), and the outputs that lost theirs are only for dropping.
void RemoveTemporaries();

// Open, Write, Commit. False, with a one-line reason.
bool WriteFileSafely(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string& error);
bool WriteFileSafely(const std::filesystem::path& path, std::string_view text, std::string& error);

// The name of a file's temporary: its own name, ".partial-" and six letters or digits. The name
// of the file whose temporary `name` is, or empty when it is none (a folder's clean-up of what a
// crashed run left behind).
std::string FileOfTemporary(std::string_view name);

// Whether an output at `path` is a whole file renamed into place (a new path, a regular file, a
// symlink to either), as opposed to a stream written in place or a refused path; a path that
// cannot be looked at counts as a file, whose Open gives the reason. For a caller that must know
// before it begins, as when the output is written only at the end of a long run.
bool ReplacesWholeFile(const std::filesystem::path& path);

// Whether outputs at `a` and `b` would be written to one file, so that one would lose the other:
// "-" is standard output's own file (a file, a pipe, a terminal); any other path is taken with
// every symlink followed, as Open follows them (a dangling link names its target); then the same
// device and inode where both exist, the same absolute path where neither does yet.
bool SameOutput(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace formats
