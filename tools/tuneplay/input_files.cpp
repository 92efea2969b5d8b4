#include "tools/tuneplay/input_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/pc.h"
#include "player/player.h"

namespace tuneplay {

using platform::FileHandle;
using platform::FileMode;
using platform::IoStatus;

namespace {

// How long a named pipe is given for a writer to come, or for its first bytes.
constexpr int kWriterWaitMs = 1'000;

// A pipe (a named one, or <(...) as /dev/fd/N) or a socket: read once, to its end. Everything
// else is the host file system's to open or refuse (a device is refused there).
bool IsStream(const std::string& path) {
  if (path == kStandardInput) return true;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// Opens a pipe without waiting for a writer: a named pipe that nobody writes reads as empty
// after a moment, instead of holding tuneplay for ever.
int OpenPipe(const std::string& path) {
  if (path == kStandardInput) return STDIN_FILENO;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fd;
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, kWriterWaitMs) < 0 && errno == EINTR) {
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

InputFiles::InputFiles(const std::vector<std::string>& paths, int64_t offset) {
  for (const std::string& path : paths) {
    if (streams_.count(path) || !IsStream(path)) continue;
    Stream& stream = streams_[path];
    stream.kept_from = offset;
    const int fd = OpenPipe(path);
    if (fd < 0) {
      stream.error = errno;
      continue;
    }
    uint8_t chunk[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        stream.error = errno;
        break;
      }
      if (got == 0) break;
      // Only what a tune from `offset` can reach is kept.
      const int64_t begin = stream.size;
      const int64_t end = begin + got;
      const int64_t keep_end = offset + platform::kMaxHeapBlock;
      const int64_t from = std::max(begin, offset);
      const int64_t to = std::min(end, keep_end);
      if (from < to) {
        stream.kept.insert(stream.kept.end(), chunk + (from - begin), chunk + (to - begin));
      }
      stream.size = end;
    }
    if (fd != STDIN_FILENO) ::close(fd);
  }
}

IoStatus InputFiles::Open(std::string_view path, FileMode mode, FileHandle* handle) {
  const auto it = streams_.find(std::string(path));
  if (it == streams_.end()) return host_.Open(path, mode, handle);
  if (it->second.error != 0) return IoStatus::kAccessDenied;
  int id = kFirstStreamHandle;
  while (open_.count(id)) ++id;
  open_[id] = OpenStream{&it->second, 0};
  handle->id = id;
  return IoStatus::kOk;
}

IoStatus InputFiles::Size(FileHandle handle, int64_t* size) {
  const auto it = open_.find(handle.id);
  if (it == open_.end()) return host_.Size(handle, size);
  *size = it->second.stream->size;
  return IoStatus::kOk;
}

IoStatus InputFiles::Seek(FileHandle handle, int64_t position) {
  const auto it = open_.find(handle.id);
  if (it == open_.end()) return host_.Seek(handle, position);
  it->second.position = position;
  return IoStatus::kOk;
}

IoStatus InputFiles::Read(FileHandle handle, std::span<uint8_t> buffer) {
  const auto it = open_.find(handle.id);
  if (it == open_.end()) return host_.Read(handle, buffer);
  OpenStream& open = it->second;
  const Stream& stream = *open.stream;
  const int64_t from = open.position - stream.kept_from;
  const int64_t kept = static_cast<int64_t>(stream.kept.size());
  const int64_t count = static_cast<int64_t>(buffer.size());
  if (from < 0 || from + count > kept) return IoStatus::kDiskReadError;
  std::copy_n(stream.kept.begin() + from, count, buffer.begin());
  open.position += count;
  return IoStatus::kOk;
}

IoStatus InputFiles::Close(FileHandle handle) {
  if (open_.erase(handle.id) != 0) return IoStatus::kOk;
  return host_.Close(handle);
}

player::PlayResult ReadTuneRange(platform::FileSystem& files, const std::string& path,
                                 int32_t offset, int32_t size, std::vector<uint8_t>& bytes) {
  bytes.clear();
  FileHandle file;
  if (files.Open(path, FileMode::kReadOnly, &file) != IoStatus::kOk) return player::kFileNotOpened;
  int64_t file_size = 0;
  std::optional<uint16_t> range;
  if (files.Size(file, &file_size) == IoStatus::kOk) {
    range = player::TuneFileRange(file_size, offset, size);
  }
  if (range && files.Seek(file, offset) == IoStatus::kOk) {
    bytes.resize(*range);
    if (files.Read(file, bytes) != IoStatus::kOk) range.reset();
  } else {
    range.reset();
  }
  const bool closed = files.Close(file) == IoStatus::kOk;
  if (!range || !closed) {
    bytes.clear();
    return player::kBadByteRange;
  }
  return player::kTunePlays;
}

}  // namespace tuneplay
