/*
 * Turns a play result into one line for the user. FailureText picks where the reason comes from: a
 * failed open is tried again with system calls, a bad byte range is measured again through the
 * given file system, and other results use the player's own words. Both second looks describe the
 * file as it is now, so each has a general answer for when the cause no longer shows.
 */
#include "host/failure_reason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/printable_text.h"
#include "platform/pc.h"
#include "player/player.h"

namespace host {

namespace {

std::string Reason(int error_number) {
  return std::strerror(error_number);
}

// What stops the file being opened for reading, as the host's file system opens it (read-only,
// never blocking, a regular file only).
std::string OpenReason(const std::string& path) {
  if (path == "-") return "standard input cannot be read";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Reason(errno);
  struct stat info {};
  const bool stated = ::fstat(fd, &info) == 0;
  // Kept before the close, which may set errno itself.
  const int stat_error = errno;
  ::close(fd);
  if (!stated) return Reason(stat_error);
  // A read-only open of a folder succeeds on POSIX, so the folder shows only in its type and
  // borrows the words of EISDIR.
  if (S_ISDIR(info.st_mode)) return Reason(EISDIR);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return std::string(player::PlayResultText(player::kFileNotOpened));
}

// Which part of the byte range rule (player::TuneFileRange) the file breaks.
std::string RangeReason(platform::FileSystem& files, const std::string& path, int32_t offset,
                        int32_t size) {
  platform::FileHandle file;
  int64_t file_size = 0;
  if (files.Open(path, platform::FileMode::kReadOnly, &file) != platform::IoStatus::kOk) {
    return "the file cannot be read";
  }
  const bool sized = files.Size(file, &file_size) == platform::IoStatus::kOk;
  files.Close(file);
  if (!sized) return "the file cannot be read";
  if (player::TuneFileRange(file_size, offset, size)) {
    return "the file cannot be read";  // the range is good: a seek, a read or the close failed
  }
  const std::string bytes = std::to_string(file_size) + " bytes";
  // Comes before the offset test, which an empty file would also meet: offset 0 is not below size
  // 0.
  if (file_size == 0) return "the file is empty";
  if (int64_t{size} > int64_t{platform::kMaxHeapBlock}) {
    return "a tune is at most " + std::to_string(platform::kMaxHeapBlock) + " bytes, not " +
           std::to_string(size);
  }
  if (offset >= file_size) {
    return "offset " + std::to_string(offset) + " is at or past the end of the file (" + bytes +
           ")";
  }
  // Size 0 asks for the rest of the file from the offset, capped at one heap block.
  const int64_t wanted =
      size != 0 ? size : std::min<int64_t>(file_size - offset, platform::kMaxHeapBlock);
  // The bytes end inside the file, so the refusal is put down to the player's position limit.
  if (offset + wanted <= file_size) {
    return "the tune's bytes would end at " + std::to_string(offset + wanted) +
           ", past the player's last file position " + std::to_string(player::kLastFilePosition);
  }
  if (size == 0) return "nothing to read from offset " + std::to_string(offset);
  // For a file of 100 bytes, offset 90 and size 20 would end at 110, which leads here.
  return std::to_string(size) + " bytes from offset " + std::to_string(offset) +
         " run past the end of the file (" + bytes + ")";
}

}  // namespace

std::string FailureText(platform::FileSystem& files, const std::string& path,
                        player::PlayResult result, int32_t offset, int32_t size) {
  std::string reason;
  if (result == player::kFileNotOpened) {
    reason = OpenReason(path);
  } else if (result == player::kBadByteRange) {
    reason = RangeReason(files, path, offset, size);
  } else {
    reason = player::PlayResultText(result);
  }
  return formats::Printable(path) + ": " + reason + " (result " + std::to_string(result) + ")";
}

}  // namespace host
