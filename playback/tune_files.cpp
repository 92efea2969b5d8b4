/*
 * Serves tune files to the run time's calls, from memory or from the host's streams. In both
 * classes Open enters a new handle in the map `open_`, the other calls look it up there and give
 * kFileNotOpen when it is missing, and Close removes it.
 */
#include "playback/tune_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace playback {

using platform::FileHandle;
using platform::FileMode;
using platform::IoStatus;

IoStatus MemoryTuneFile::Open(std::string_view path, FileMode mode, FileHandle* handle) {
  if (path != name_) return IoStatus::kFileNotFound;
  if (mode != FileMode::kReadOnly) return IoStatus::kAccessDenied;
  // Handle numbers only go up, so a closed handle is not mistaken for a file opened later.
  handle->id = next_handle_++;
  open_[handle->id] = 0;
  return IoStatus::kOk;
}

IoStatus MemoryTuneFile::Size(FileHandle handle, int64_t* size) {
  if (!open_.count(handle.id)) return IoStatus::kFileNotOpen;
  *size = static_cast<int64_t>(bytes_->size());
  return IoStatus::kOk;
}

IoStatus MemoryTuneFile::Seek(FileHandle handle, int64_t position) {
  const auto it = open_.find(handle.id);
  if (it == open_.end()) return IoStatus::kFileNotOpen;
  if (position < 0) return IoStatus::kDiskReadError;
  it->second = position;
  return IoStatus::kOk;
}

IoStatus MemoryTuneFile::Read(FileHandle handle, std::span<uint8_t> buffer) {
  const auto it = open_.find(handle.id);
  if (it == open_.end()) return IoStatus::kFileNotOpen;
  const auto size = static_cast<int64_t>(bytes_->size());
  // The first test keeps the subtraction from going negative after a seek past the end. With 100
  // bytes and position 90, 10 bytes can be read and 11 fail, with nothing copied and the position
  // unchanged.
  if (it->second > size || static_cast<int64_t>(buffer.size()) > size - it->second) {
    return IoStatus::kDiskReadError;
  }
  std::copy_n(bytes_->begin() + it->second, buffer.size(), buffer.begin());
  it->second += static_cast<int64_t>(buffer.size());
  return IoStatus::kOk;
}

IoStatus MemoryTuneFile::Close(FileHandle handle) {
  return open_.erase(handle.id) ? IoStatus::kOk : IoStatus::kFileNotOpen;
}

IoStatus StreamFiles::Open(std::string_view path, FileMode mode, FileHandle* handle) {
  if (mode != FileMode::kReadOnly) return IoStatus::kAccessDenied;
  const std::filesystem::path where(path);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(where, error);
  if (!std::filesystem::exists(status)) return IoStatus::kFileNotFound;
  // Checked before opening because some hosts let a stream open a directory.
  if (std::filesystem::is_directory(status)) return IoStatus::kAccessDenied;
  OpenFile file;
  file.stream.open(where, std::ios::binary);
  if (!file.stream) return IoStatus::kAccessDenied;
  file.stream.seekg(0, std::ios::end);
  const std::streamoff end = file.stream.tellg();
  if (!file.stream || end < 0) return IoStatus::kAccessDenied;  // not a file that seeks
  // Measured once here; Size returns this value without asking the host again.
  file.size = static_cast<int64_t>(end);
  handle->id = next_handle_++;
  open_.emplace(handle->id, std::move(file));
  return IoStatus::kOk;
}

IoStatus StreamFiles::Size(FileHandle handle, int64_t* size) {
  const auto it = open_.find(handle.id);
  if (it == open_.end()) return IoStatus::kFileNotOpen;
  *size = it->second.size;
  return IoStatus::kOk;
}

IoStatus StreamFiles::Seek(FileHandle handle, int64_t position) {
  const auto it = open_.find(handle.id);
  if (it == open_.end()) return IoStatus::kFileNotOpen;
  if (position < 0) return IoStatus::kDiskReadError;
  // A read that ran into the end leaves the fail bit set, and seekg would then do nothing.
  it->second.stream.clear();
  it->second.stream.seekg(static_cast<std::streamoff>(position));
  return it->second.stream ? IoStatus::kOk : IoStatus::kDiskReadError;
}

IoStatus StreamFiles::Read(FileHandle handle, std::span<uint8_t> buffer) {
  const auto it = open_.find(handle.id);
  if (it == open_.end()) return IoStatus::kFileNotOpen;
  std::ifstream& stream = it->second.stream;
  stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  // A short read fails, though the bytes before the end are already in the buffer.
  if (static_cast<size_t>(stream.gcount()) != buffer.size()) return IoStatus::kDiskReadError;
  return IoStatus::kOk;
}

IoStatus StreamFiles::Close(FileHandle handle) {
  // Erasing the entry destroys its stream, which closes the host's file; a second Close finds
  // nothing.
  return open_.erase(handle.id) ? IoStatus::kOk : IoStatus::kFileNotOpen;
}

}  // namespace playback
