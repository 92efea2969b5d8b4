/*
 * Carries the recorder's bytes through Put to one of two outputs. Open chooses between them once,
 * from the path, and Begin, Put and Finish follow that choice, so Open must come first. Finish
 * hands the header to late_, or checks it against the one Begin wrote.
 */
#include "tools/tuneplay/vgm_output.h"

#include <zlib.h>

namespace tuneplay {

bool VgmHeaderComesFirst(const std::string& path) {
  // A .vgz counts even as a regular file: its header is inside the compressed stream and cannot be
  // overwritten in place.
  return formats::IsVgzPath(path) || !formats::ReplacesWholeFile(path);
}

// The callback captures this object's address, so the object must not be moved or copied.
VgmOutput::VgmOutput() : writes_([this](std::span<const uint8_t> data) { Put(data); }) {}

bool VgmOutput::Open(const std::string& path, std::string& error) {
  header_first_ = VgmHeaderComesFirst(path);
  if (!header_first_) return late_.Open(path, formats::VgmWriter::kHeaderBytes, error);
  if (!direct_.Open(path, error)) return false;
  if (formats::IsVgzPath(path)) {
    gzip_.emplace(Z_BEST_COMPRESSION,
                  [this](std::span<const uint8_t> bytes) { direct_.Write(bytes); });
  }
  return true;
}

void VgmOutput::Begin(const std::optional<std::vector<uint8_t>>& header_first) {
  if (!header_first_ || !header_first) return;
  begun_ = *header_first;
  Put(begun_);
}

void VgmOutput::Put(std::span<const uint8_t> bytes) {
  if (!header_first_) {
    late_.Write(bytes);
  } else if (gzip_) {
    gzip_->Write(bytes);
  } else {
    direct_.Write(bytes);
  }
}

bool VgmOutput::Finish(uint64_t length_ns, const formats::Gd3Tag& tag, std::string& error) {
  const std::vector<uint8_t> header = writes_.FinishSpan(length_ns, tag);
  if (!header_first_) return late_.Finish(header, error);
  if (header != begun_) {
    // The first run and this one made different writes: the file's header would not fit it.
    error = "the VGM's header, made by a first run, does not fit the writes of the second";
    return false;
  }
  // Ends the gzip stream into direct_ before the caller commits it.
  if (gzip_) gzip_->Finish();
  return true;
}

}  // namespace tuneplay
