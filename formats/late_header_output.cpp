/*
 * Writes an output whose header comes last, in one of two ways chosen at opening. A replaceable
 * file gets zeros as a placeholder, then the data, and finally the header over the zeros. For a
 * stream, the data goes through a memory block to an unlinked temporary file, and finishing sends
 * header, file contents and last block in that order. A spill descriptor of 0 or more marks the
 * stream way, and every later call branches on it.
 */
#include "formats/late_header_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "formats/printable_text.h"
#include "formats/unlinked_file.h"

namespace formats {

namespace fs = std::filesystem;

namespace {

constexpr size_t kSpillBlock = size_t{1} << 16;

// Written in place by the safe writer: standard output, or what a path names once its symlinks
// are followed, a FIFO or a device.
bool IsWrittenInPlace(const fs::path& path) {
  if (path == "-") return true;
  // stat follows symlinks, so a link to a FIFO counts as one; a path that does not exist yet fails
  // here and is treated as a file.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 &&
         (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
}

}  // namespace

LateHeaderOutput::~LateHeaderOutput() {
  if (spill_fd_ >= 0) ::close(spill_fd_);
}

std::string LateHeaderOutput::Failure(int error_number) const {
  return Printable(path_.string()) + ": " + std::generic_category().message(error_number);
}

bool LateHeaderOutput::Open(const fs::path& path, size_t room, std::string& error) {
  path_ = path;
  room_ = room;
  if (!IsWrittenInPlace(path)) {
    if (!out_.Open(path, error)) return false;
    out_.Write(std::vector<uint8_t>(room, 0));
    return true;
  }
  std::error_code no_folder;
  const fs::path folder = path == "-"                  ? fs::temp_directory_path(no_folder)
                          : path.parent_path().empty() ? fs::path(".")
                                                       : path.parent_path();
  spill_fd_ = no_folder ? -1 : OpenUnlinkedFile(folder, path.filename().string());
  if (spill_fd_ < 0) {
    // errno is taken first, since building the message could change it.
    const int reason = no_folder ? no_folder.value() : errno;
    error = Printable(folder.string()) + ": " + std::generic_category().message(reason);
    return false;
  }
  spill_block_.reserve(kSpillBlock);
  return true;
}

void LateHeaderOutput::Write(std::span<const uint8_t> bytes) {
  if (spill_fd_ < 0) {
    out_.Write(bytes);
    return;
  }
  Spill(bytes);
}

void LateHeaderOutput::Spill(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    // Never 0, because a full block is emptied before the loop comes round again.
    const size_t take = std::min(bytes.size(), kSpillBlock - spill_block_.size());
    spill_block_.insert(spill_block_.end(), bytes.begin(), bytes.begin() + take);
    bytes = bytes.subspan(take);
    if (spill_block_.size() < kSpillBlock) return;
    std::span<const uint8_t> block = spill_block_;
    // A short write only advances the span: after 40000 of 65536 bytes, 25536 are still to go. The
    // first error is kept for Finish, and later blocks are dropped, so memory stays bounded.
    while (!block.empty() && spill_error_ == 0) {
      const ssize_t put = ::write(spill_fd_, block.data(), block.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) spill_error_ = put < 0 ? errno : EIO;
      if (put > 0) block = block.subspan(static_cast<size_t>(put));
    }
    spill_block_.clear();
  }
}

bool LateHeaderOutput::Finish(std::span<const uint8_t> header, std::string& error) {
  if (spill_fd_ < 0) {
    out_.ReplaceStart(room_, header);
    return true;  // a failure is the output's own, which Commit reports
  }
  if (spill_error_ != 0) {
    error = Failure(spill_error_);  // before the stream gets a byte of a file that is not whole
    return false;
  }
  if (!out_.Open(path_, error)) return false;
  out_.Write(header);
  return SpillOut(error);
}

// The spilled rest, read back from the start, after the header.
bool LateHeaderOutput::SpillOut(std::string& error) {
  // The last partial block never went to the temporary file. Of 150000 bytes, 131072 are in the
  // file and 18928 here, so these must be written after it.
  const std::vector<uint8_t> last = std::move(spill_block_);
  spill_block_.clear();
  // The writes left the file position at the end, so reading needs it back at 0.
  if (spill_error_ == 0 && ::lseek(spill_fd_, 0, SEEK_SET) < 0) spill_error_ = errno;
  std::vector<uint8_t> block(kSpillBlock);
  while (spill_error_ == 0) {
    const ssize_t got = ::read(spill_fd_, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) spill_error_ = errno;
    if (got <= 0) break;
    out_.Write(std::span(block).first(static_cast<size_t>(got)));
  }
  ::close(spill_fd_);
  // Keeps the destructor from closing the descriptor a second time.
  spill_fd_ = -1;
  if (spill_error_ != 0) {
    error = Failure(spill_error_);
    return false;
  }
  out_.Write(last);
  return true;
}

}  // namespace formats
