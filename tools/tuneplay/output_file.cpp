/*
 * Open takes one of three routes: standard output, an existing device or pipe in place, or a
 * mkstemp file beside the target, and only the third leaves temp_path_ set. The caller writes
 * through stream(), then calls Commit, which closes whatever Open opened and renames if temp_path_
 * is set. The destructor runs Abandon, so leaving early drops the temporary file and an older
 * target keeps its contents.
 */
#include "tools/tuneplay/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tuneplay {

OutputFile::~OutputFile() {
  Abandon();
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path == "-") {
    is_stdout_ = true;
    stream_ = stdout;
    return true;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = "cannot write " + path + ": it is a folder";
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe (/dev/null, a FIFO): written in place. Renaming a file over it would
      // replace the device itself.
      stream_ = std::fopen(path.c_str(), "w");
      if (stream_ == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
      }
      return true;
    }
  }
  temp_path_ = path + ".tmp-XXXXXX";
  // mkstemp overwrites the six X's in place, so temp_path_ then holds the real name that Commit
  // and Abandon need.
  const int fd = mkstemp(temp_path_.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    temp_path_.clear();
    return false;
  }
  // mkstemp makes the file private; give it the mode of any file the user creates.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so the old one goes straight back; 022 gives mode
  // 0644 below.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "w");
  if (stream_ == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    close(fd);
    Abandon();
    return false;
  }
  return true;
}

bool IsRegularFileOrMissing(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

bool OutputFile::Commit(std::string& error) {
  if (is_stdout_) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      error = "cannot write to standard output";
      return false;
    }
    stream_ = nullptr;
    return true;
  }
  const bool written = std::ferror(stream_) == 0;
  // fclose flushes what is still buffered, so a full disk may show only here; ferror has to be
  // asked before the stream is gone.
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    Abandon();
    return false;
  }
  if (temp_path_.empty()) return true;  // written in place
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    Abandon();
    return false;
  }
  temp_path_.clear();
  return true;
}

void OutputFile::Abandon() {
  // Standard output is not ours to close. Both members are cleared, so a second call does nothing.
  if (stream_ != nullptr && !is_stdout_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_path_.empty()) std::remove(temp_path_.c_str());
  temp_path_.clear();
}

}  // namespace tuneplay
