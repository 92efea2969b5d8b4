/*
 * Encodes the frame as a PNG in memory, then writes it under the first free numbered name. Each
 * failure returns at once with its own line for the user.
 */
#include "host/window/screenshot.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "formats/indexed_png.h"
#include "formats/safe_output.h"
#include "host/numbered_name.h"

namespace host {

std::string SaveScreenshot(const Frame& frame, const std::string& file_prefix) {
  if (frame.video_mode != kGraphicsMode) return "Ctrl+F5: no picture to save in text mode";
  formats::IndexedImage image;
  image.width = kPictureColumns;
  image.height = kPictureRows;
  image.pixels.assign(frame.pixels.begin(), frame.pixels.end());
  // Both palettes are flat, three bytes to an entry, so one index serves both: entry 5 starts at
  // byte 15.
  for (size_t i = 0; i < frame.dac.size(); ++i) image.palette[i] = platform::WidenDac(frame.dac[i]);
  image.aspect = formats::kMonitorPixelAspect;
  std::string error;
  std::vector<uint8_t> png;
  if (!formats::EncodeIndexedPng(image, png, error)) {
    return "Ctrl+F5: could not encode the picture: " + error;
  }
  // The name is looked up only after encoding has succeeded, just before the write.
  const NumberedName names{file_prefix, ".png"};
  const std::filesystem::path name = names.FirstFree();
  if (name.empty()) return "Ctrl+F5: " + names.AllTaken();
  if (!formats::WriteFileSafely(name, png, error)) return error;  // "NAME: REASON"
  return "Ctrl+F5: saved the picture as " + name.string();
}

}  // namespace host
