// tuneplay's FILEs as the player reads them: the host's own files, and the FILEs that can be read
// only once (standard input "-", a pipe such as <(cat tune.rad), a FIFO), which are read to their
// end when tuneplay starts and then served from memory under their names. Only the bytes from
// --offset on (at most a tune's 65,528) are kept; the size is the count of every byte that came.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host_file_system.h"
#include "platform/file_system.h"
#include "player/play_result.h"

namespace tuneplay {

class InputFiles final : public platform::FileSystem {
 public:
  // Reads each of `paths` that is not a regular file (or a folder) to its end, keeping the bytes
  // from `offset` on. A path read twice in `paths` is read once.
  InputFiles(const std::vector<std::string>& paths, int64_t offset);

  platform::IoStatus Open(std::string_view path, platform::FileMode mode,
                          platform::FileHandle* handle) override;
  platform::IoStatus Size(platform::FileHandle handle, int64_t* size) override;
  platform::IoStatus Seek(platform::FileHandle handle, int64_t position) override;
  platform::IoStatus Read(platform::FileHandle handle, std::span<uint8_t> buffer) override;
  platform::IoStatus Close(platform::FileHandle handle) override;

  // Whether `path` was read into memory at the start (and so never opens on the host again).
  bool ReadOnce(const std::string& path) const { return streams_.count(path) != 0; }

 private:
  struct Stream {
    int error = 0;          // errno of a failed open or read; 0 when it was read to its end
    int64_t size = 0;       // every byte that came
    int64_t kept_from = 0;  // the file offset of kept[0]
    std::vector<uint8_t> kept;
  };
  struct OpenStream {
    const Stream* stream;
    int64_t position;
  };
  // Memory handles are numbered apart from the host's (5 to 19).
  static constexpr int kFirstStreamHandle = 64;

  host::HostFileSystem host_;
  std::map<std::string, Stream> streams_;
  std::map<int, OpenStream> open_;
};

// The whole name of standard input as a FILE.
inline constexpr char kStandardInput[] = "-";

// Reads a tune's byte range through `files` by PlayTuneFile's own steps and rule
// (player::TuneFileRange). On failure the result code PlayTuneFile would give (5 cannot open, 6
// bad range or read error), and `bytes` empty.
player::PlayResult ReadTuneRange(platform::FileSystem& files, const std::string& path,
                                 int32_t offset, int32_t size, std::vector<uint8_t>& bytes);

}  // namespace tuneplay
