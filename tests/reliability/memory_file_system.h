// Files served from memory, with one chosen step made to fail: the run time's file access as
// PlayTuneFile sees it, for fault injection and the file fuzz target.
//
// It keeps count of every open that succeeded and every close of a handle that was open, so a
// test can tell whether a file was left open. A failing close still closes the handle (the file
// is gone from the table either way, as DOS releases the handle), and a short read delivers the
// bytes it can and reports kDiskReadError, as the host's file system does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace reliability {

enum class FileStep : uint8_t { kNone, kOpen, kSize, kSeek, kRead, kClose };

class MemoryFileSystem final : public platform::FileSystem {
 public:
  using IoStatus = platform::IoStatus;

  void Add(std::string path, std::vector<uint8_t> bytes) { files_[std::move(path)] = bytes; }

  // The step that fails from now on, and the status it reports. kRead with kOk as its status
  // is a short read: the read stops one byte short and reports kDiskReadError.
  void FailAt(FileStep step, IoStatus status = IoStatus::kDiskReadError) {
    failing_ = step;
    failure_ = status;
  }
  // Every close fails as well (with kInvalidHandle), whatever step fails first.
  void FailCloseToo(bool on) { close_fails_too_ = on; }
  // The size that Size reports instead of the real one (a file that changed under the reader).
  void ReportSize(int64_t size) {
    reported_size_ = size;
    has_reported_size_ = true;
  }

  int opens() const { return opens_; }
  int closes() const { return closes_; }
  int open_now() const { return static_cast<int>(open_.size()); }

  IoStatus Open(std::string_view path, platform::FileMode, platform::FileHandle* handle) override {
    if (failing_ == FileStep::kOpen) return failure_;
    const auto it = files_.find(std::string(path));
    if (it == files_.end()) return IoStatus::kFileNotFound;
    const int id = next_id_++;
    open_[id] = OpenFile{&it->second, 0};
    handle->id = id;
    ++opens_;
    return IoStatus::kOk;
  }

  IoStatus Size(platform::FileHandle handle, int64_t* size) override {
    OpenFile* file = Find(handle);
    if (!file) return IoStatus::kFileNotOpen;
    if (failing_ == FileStep::kSize) return failure_;
    *size = has_reported_size_ ? reported_size_ : static_cast<int64_t>(file->bytes->size());
    return IoStatus::kOk;
  }

  IoStatus Seek(platform::FileHandle handle, int64_t position) override {
    OpenFile* file = Find(handle);
    if (!file) return IoStatus::kFileNotOpen;
    if (failing_ == FileStep::kSeek) return failure_;
    file->position = position;  // past the end is accepted, as DOS does
    return IoStatus::kOk;
  }

  IoStatus Read(platform::FileHandle handle, std::span<uint8_t> buffer) override {
    OpenFile* file = Find(handle);
    if (!file) return IoStatus::kFileNotOpen;
    if (failing_ == FileStep::kRead && failure_ != IoStatus::kOk) return failure_;
    const size_t size = file->bytes->size();
    // A position before the first byte reads nothing, as one past the end does.
    const size_t start =
        file->position < 0 ? size : std::min<size_t>(static_cast<size_t>(file->position), size);
    size_t count = std::min(buffer.size(), size - start);
    if (failing_ == FileStep::kRead && count > 0 && count == buffer.size()) --count;
    std::copy_n(file->bytes->begin() + static_cast<std::ptrdiff_t>(start), count, buffer.begin());
    file->position += static_cast<int64_t>(count);
    return count == buffer.size() ? IoStatus::kOk : IoStatus::kDiskReadError;
  }

  IoStatus Close(platform::FileHandle handle) override {
    if (open_.erase(handle.id) == 0) return IoStatus::kFileNotOpen;
    ++closes_;
    if (failing_ == FileStep::kClose) return failure_;
    return close_fails_too_ ? IoStatus::kInvalidHandle : IoStatus::kOk;
  }

 private:
  struct OpenFile {
    const std::vector<uint8_t>* bytes;
    int64_t position;
  };
  OpenFile* Find(platform::FileHandle handle) {
    const auto it = open_.find(handle.id);
    return it == open_.end() ? nullptr : &it->second;
  }

  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<int, OpenFile> open_;
  int next_id_ = 5;
  int opens_ = 0;
  int closes_ = 0;
  FileStep failing_ = FileStep::kNone;
  IoStatus failure_ = IoStatus::kDiskReadError;
  int64_t reported_size_ = 0;
  bool has_reported_size_ = false;
  bool close_fails_too_ = false;
};

}  // namespace reliability
