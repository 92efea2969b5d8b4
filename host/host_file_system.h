// FileSystem over the host's own files (POSIX). Statuses as DOS would give them: a missing
// file 2, a missing directory on the path 3, no free handle 4, a directory or a permission
// failure 5, a short or failed read 100, a handle that is not open 103. Sizes and positions are
// the host's 64-bit ones: a file over 2 GiB reports its whole size, and the player decides what
// its 32-bit positions reach (player::TuneFileRange). Handles are numbered
// from 5 like DOS file handles (0..4 are the standard devices), at most 15 open at once.
#pragma once

#include <map>
#include <string>

#include "platform/file_system.h"

namespace host {

class HostFileSystem final : public platform::FileSystem {
 public:
  static constexpr int kFirstHandle = 5;
  static constexpr int kMaxOpenFiles = 15;

  ~HostFileSystem() override;

  platform::IoStatus Open(std::string_view path, platform::FileMode mode,
                          platform::FileHandle* handle) override;
  platform::IoStatus Size(platform::FileHandle handle, int64_t* size) override;
  platform::IoStatus Seek(platform::FileHandle handle, int64_t position) override;
  platform::IoStatus Read(platform::FileHandle handle, std::span<uint8_t> buffer) override;
  platform::IoStatus Close(platform::FileHandle handle) override;

 private:
  struct OpenFile {
    int fd;
    uint64_t position;  // DOS keeps the position as an unsigned 32-bit number
  };
  OpenFile* Find(platform::FileHandle handle);

  std::map<int, OpenFile> files_;
};

// The full path of the running host executable (/proc/self/exe), empty if unknown.
std::string HostExecutablePath();

}  // namespace host
