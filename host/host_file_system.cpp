/*
 * Serves the player's file calls with POSIX descriptors, kept in a table under small handle
 * numbers. Open enters a descriptor, the other calls look it up and answer kFileNotOpen when it is
 * missing, and Close or the destructor gives it back. The read position lives in the table, not in
 * the descriptor: Seek only sets it, and Read passes it to pread and moves it on.
 */
#include "host/host_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace host {

using platform::FileHandle;
using platform::FileMode;
using platform::IoStatus;

namespace {

IoStatus StatusOfOpenError(int error) {
  switch (error) {
    case ENOENT:
      return IoStatus::kFileNotFound;
    case ENOTDIR:
      return IoStatus::kPathNotFound;
    // The process's or the whole system's descriptor limit answers just as a full handle table
    // does.
    case EMFILE:
    case ENFILE:
      return IoStatus::kTooManyOpenFiles;
    default:
      return IoStatus::kAccessDenied;  // EACCES, EPERM, EISDIR, EROFS, ...
  }
}

int OpenFlags(FileMode mode) {
  switch (mode) {
    case FileMode::kReadOnly:
      return O_RDONLY;
    case FileMode::kWriteOnly:
      return O_WRONLY;
    case FileMode::kReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

}  // namespace

// Handles still open at the end are closed here, so the table owns its descriptors.
HostFileSystem::~HostFileSystem() {
  for (auto& [id, file] : files_) ::close(file.fd);
}

HostFileSystem::OpenFile* HostFileSystem::Find(FileHandle handle) {
  const auto it = files_.find(handle.id);
  return it == files_.end() ? nullptr : &it->second;
}

IoStatus HostFileSystem::Open(std::string_view path, FileMode mode, FileHandle* handle) {
  if (path.empty()) return IoStatus::kFileNotFound;
  int id = kFirstHandle;
  while (files_.count(id)) ++id;
  // The search takes the lowest free number, so a closed handle's number is used again. With 5 to
  // 19 all taken it stops at 20 and is refused before the host is asked.
  if (id >= kFirstHandle + kMaxOpenFiles) return IoStatus::kTooManyOpenFiles;
  // A string_view need not end in a zero byte, which open requires.
  const std::string name(path);
  // O_NONBLOCK: a named pipe with no writer (or a device) would block the open for ever; it is
  // refused below like every file that is not a regular one. Regular files ignore the flag.
  const int fd = ::open(name.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return StatusOfOpenError(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return IoStatus::kAccessDenied;  // DOS refuses to open a directory as a file
  }
  files_[id] = OpenFile{fd, 0};
  handle->id = id;
  return IoStatus::kOk;
}

IoStatus HostFileSystem::Size(FileHandle handle, int64_t* size) {
  OpenFile* file = Find(handle);
  if (!file) return IoStatus::kFileNotOpen;
  struct stat info {};
  if (::fstat(file->fd, &info) != 0) return IoStatus::kDiskReadError;
  *size = static_cast<int64_t>(info.st_size);
  return IoStatus::kOk;
}

IoStatus HostFileSystem::Seek(FileHandle handle, int64_t position) {
  OpenFile* file = Find(handle);
  if (!file) return IoStatus::kFileNotOpen;
  if (position < 0) return IoStatus::kDiskReadError;  // no byte lies before the first
  // A position past the end is accepted here; a later non-empty Read from it fails.
  file->position = position;
  return IoStatus::kOk;
}

IoStatus HostFileSystem::Read(FileHandle handle, std::span<uint8_t> buffer) {
  OpenFile* file = Find(handle);
  if (!file) return IoStatus::kFileNotOpen;
  size_t done = 0;
  // One pread may return less than asked, so it repeats until the buffer is full. At position 90
  // of a 100-byte file, a 20-byte read gets 10, then 0, and ends as kDiskReadError with the
  // position at 100.
  while (done < buffer.size()) {
    const ssize_t got = ::pread(file->fd, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(file->position + static_cast<int64_t>(done)));
    // A signal cut the call short before any byte came: try again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  file->position += static_cast<int64_t>(done);
  return done == buffer.size() ? IoStatus::kOk : IoStatus::kDiskReadError;
}

IoStatus HostFileSystem::Close(FileHandle handle) {
  OpenFile* file = Find(handle);
  if (!file) return IoStatus::kFileNotOpen;
  const int result = ::close(file->fd);
  // The entry goes even when close reports an error, so the handle is not closed twice.
  files_.erase(handle.id);
  return result == 0 ? IoStatus::kOk : IoStatus::kDiskReadError;
}

std::string HostExecutablePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace host
