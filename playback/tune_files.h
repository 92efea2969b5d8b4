// The files a playback machine reads its tune from, in standard C++ alone: one tune held in
// memory under a name, or the files of the host opened by their paths with the standard streams.
// Both answer the run time's calls as DOS would (platform/file_system.h): a seek past the end is
// accepted, a read that cannot deliver every byte asked is kDiskReadError.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace playback {

// One file, `bytes` under `name`; any other name is not found. The bytes are shared, so that a
// machine started again reads the same ones without a copy.
class MemoryTuneFile final : public platform::FileSystem {
 public:
  MemoryTuneFile(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes)
      : name_(std::move(name)), bytes_(std::move(bytes)) {}

  platform::IoStatus Open(std::string_view path, platform::FileMode mode,
                          platform::FileHandle* handle) override;
  platform::IoStatus Size(platform::FileHandle handle, int64_t* size) override;
  platform::IoStatus Seek(platform::FileHandle handle, int64_t position) override;
  platform::IoStatus Read(platform::FileHandle handle, std::span<uint8_t> buffer) override;
  platform::IoStatus Close(platform::FileHandle handle) override;

 private:
  std::string name_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::map<int, int64_t> open_;  // handle to position
  int next_handle_ = 5;          // as DOS numbers the first file a program opens
};

// The host's files through std::ifstream: read-only, by the path as given.
class StreamFiles final : public platform::FileSystem {
 public:
  platform::IoStatus Open(std::string_view path, platform::FileMode mode,
                          platform::FileHandle* handle) override;
  platform::IoStatus Size(platform::FileHandle handle, int64_t* size) override;
  platform::IoStatus Seek(platform::FileHandle handle, int64_t position) override;
  platform::IoStatus Read(platform::FileHandle handle, std::span<uint8_t> buffer) override;
  platform::IoStatus Close(platform::FileHandle handle) override;

 private:
  struct OpenFile {
    std::ifstream stream;
    int64_t size = 0;
  };
  std::map<int, OpenFile> open_;
  int next_handle_ = 5;
};

}  // namespace playback
