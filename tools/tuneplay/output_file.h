// An output file that appears complete or not at all: written under a temporary name in the same
// folder, renamed into place by Commit. "-" is standard output; an existing device or pipe
// (/dev/null, a FIFO) is written in place, never renamed over.
#pragma once

#include <cstdio>
#include <string>

namespace tuneplay {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an output that was not committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file (or takes standard output for "-"). False, with a reason.
  bool Open(const std::string& path, std::string& error);
  std::FILE* stream() const { return stream_; }
  // Flushes and closes the file and renames it into place. False, with a reason; the temporary
  // file is then removed.
  bool Commit(std::string& error);

 private:
  void Abandon();

  std::string path_;
  std::string temp_path_;
  std::FILE* stream_ = nullptr;
  bool is_stdout_ = false;
};

// Whether `path` names a regular file or nothing at all (a file that may be replaced by a rename).
bool IsRegularFileOrMissing(const std::string& path);

}  // namespace tuneplay
