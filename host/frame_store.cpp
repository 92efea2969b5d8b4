#include "host/frame_store.h"

#include <algorithm>
#include <cstring>

namespace host {

uint32_t Frame::Rgb(uint8_t index) const {
  const uint8_t* entry = &dac[index * 3];
  return uint32_t{WidenDac(entry[0] & 0x3F)} << 16 | uint32_t{WidenDac(entry[1] & 0x3F)} << 8 |
         WidenDac(entry[2] & 0x3F);
}

void FrameStore::Publish(const platform::Machine& machine, uint64_t refresh) {
  const std::array<uint8_t, 768> dac = machine.DacSnapshot();
  std::span<const uint8_t> pixels = machine.FrameBuffer();
  std::lock_guard lock(mutex_);
  newest_.refresh = refresh;
  newest_.video_mode = machine.VideoMode();
  std::copy_n(pixels.begin(), std::min(pixels.size(), newest_.pixels.size()),
              newest_.pixels.begin());
  newest_.dac = dac;
  newest_.published = std::chrono::steady_clock::now();
}

bool FrameStore::TakeIfNewer(Frame& frame) const {
  std::lock_guard lock(mutex_);
  if (newest_.refresh == frame.refresh) return false;
  frame = newest_;
  return true;
}

ChangedTiles ChangedTiles::All() {
  ChangedTiles tiles;
  tiles.changed_.fill(true);
  tiles.any_ = true;
  return tiles;
}

ChangedTiles ChangedTiles::Between(const Frame& before, const Frame& after) {
  if (before.refresh == 0 || before.video_mode != after.video_mode) return All();
  // The program changes a few palette entries from frame to frame: only the pixels that show
  // one of those change colour.
  std::array<bool, 256> new_colour{};
  bool any_new_colour = false;
  for (int entry = 0; entry < 256; ++entry) {
    new_colour[entry] = std::memcmp(&before.dac[entry * 3], &after.dac[entry * 3], 3) != 0;
    any_new_colour = any_new_colour || new_colour[entry];
  }
  ChangedTiles tiles;
  for (int tile_row = 0; tile_row < kDown; ++tile_row) {
    for (int tile_column = 0; tile_column < kAcross; ++tile_column) {
      bool changed = false;
      for (int row = 0; row < kTileRows && !changed; ++row) {
        const size_t at = static_cast<size_t>(tile_row * kTileRows + row) * kPictureColumns +
                          static_cast<size_t>(tile_column) * kTileColumns;
        changed = std::memcmp(&before.pixels[at], &after.pixels[at], kTileColumns) != 0;
        for (int i = 0; i < kTileColumns && any_new_colour && !changed; ++i) {
          changed = new_colour[after.pixels[at + static_cast<size_t>(i)]];
        }
      }
      tiles.changed_[static_cast<size_t>(tile_row) * kAcross + tile_column] = changed;
      tiles.any_ = tiles.any_ || changed;
    }
  }
  return tiles;
}

std::vector<Rect> ChangedTiles::Rects() const {
  std::vector<Rect> rects;
  for (int tile_row = 0; tile_row < kDown; ++tile_row) {
    int tile_column = 0;
    while (tile_column < kAcross) {
      if (!Changed(tile_column, tile_row)) {
        ++tile_column;
        continue;
      }
      const int first = tile_column;
      while (tile_column < kAcross && Changed(tile_column, tile_row)) ++tile_column;
      rects.push_back({first * kTileColumns, tile_row * kTileRows,
                       (tile_column - first) * kTileColumns, kTileRows});
    }
  }
  return rects;
}

}  // namespace host
