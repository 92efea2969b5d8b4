// The file access that the run time offers the program: block access to existing files in
// 1-byte records. Every operation returns the run time's I/O status (IoStatus, 0 = success).
//
// The machine calls an implementation of this interface for each FileOpen/FileSize/FileSeek/
// FileRead/FileClose; MachineConfig::files chooses which (null: NoFileSystem; the host's own
// files are host::HostFileSystem). A test can wrap any implementation to make one chosen step
// fail, or serve files from memory.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc.h"

namespace platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file; on success sets *handle.
  virtual IoStatus Open(std::string_view path, FileMode mode, FileHandle* handle) = 0;
  // Size in bytes (records of 1 byte), the host's whole 64-bit size: what a 32-bit position
  // cannot reach is for the caller to refuse.
  virtual IoStatus Size(FileHandle handle, int64_t* size) = 0;
  // Moves the file position. A position past the end is accepted, as DOS does; the next read
  // then delivers fewer bytes than asked.
  virtual IoStatus Seek(FileHandle handle, int64_t position) = 0;
  // Reads exactly buffer.size() bytes from the file position and moves it on by the bytes
  // read; fewer bytes than asked is kDiskReadError.
  virtual IoStatus Read(FileHandle handle, std::span<uint8_t> buffer) = 0;
  virtual IoStatus Close(FileHandle handle) = 0;
};

// A PC without a disk: no file opens (file not found), and no handle is ever valid.
class NoFileSystem final : public FileSystem {
 public:
  IoStatus Open(std::string_view, FileMode, FileHandle*) override {
    return IoStatus::kFileNotFound;
  }
  IoStatus Size(FileHandle, int64_t*) override { return IoStatus::kFileNotOpen; }
  IoStatus Seek(FileHandle, int64_t) override { return IoStatus::kFileNotOpen; }
  IoStatus Read(FileHandle, std::span<uint8_t>) override { return IoStatus::kFileNotOpen; }
  IoStatus Close(FileHandle) override { return IoStatus::kFileNotOpen; }
};

}  // namespace platform
