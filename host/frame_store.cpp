#include "host/frame_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace host {
namespace {

// Eight pixels as one word, pixel i in byte i (bits 8i to 8i + 7) whatever the host's byte order.
uint64_t PixelWord(const uint8_t* pixels) {
  static_assert(ChangedTiles::kTileColumns == sizeof(uint64_t));
  uint64_t word;
  std::memcpy(&word, pixels, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

uint32_t Frame::Rgb(uint8_t index) const {
  const uint8_t* entry = &dac[index * 3];
  return uint32_t{platform::WidenDac(entry[0])} << 16 |
         uint32_t{platform::WidenDac(entry[1])} << 8 | platform::WidenDac(entry[2]);
}

void ColourPixels(const Frame& frame, const std::array<uint32_t, 256>& colours,
                  std::span<const Rect> rects, uint32_t* picture) {
  for (const Rect& rect : rects) {
    for (int row = rect.y; row < rect.y + rect.height; ++row) {
      const size_t at = static_cast<size_t>(row) * kPictureColumns + rect.x;
      for (size_t i = at; i < at + static_cast<size_t>(rect.width); ++i) {
        picture[i] = colours[frame.pixels[i]];
      }
    }
  }
}

void FrameStore::Publish(const platform::Machine& machine, uint64_t refresh) {
  std::span<const uint8_t> pixels = machine.FrameBuffer();
  back_.refresh = refresh;
  back_.video_mode = machine.VideoMode();
  back_.pixels.resize(static_cast<size_t>(kPictureColumns) * kPictureRows);
  std::copy_n(pixels.begin(), std::min(pixels.size(), back_.pixels.size()), back_.pixels.begin());
  back_.dac = machine.DacSnapshot();
  back_.published = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  std::swap(back_, newest_);
  fresh_ = true;
}

bool FrameStore::TakeIfNewer(Frame& frame) {
  std::lock_guard lock(mutex_);
  if (!fresh_) return false;
  std::swap(frame, newest_);
  fresh_ = false;
  return true;
}

ChangedTiles ChangedTiles::All() {
  ChangedTiles tiles;
  tiles.changed_.fill(true);
  tiles.boxes_.fill(Box{0, 0, kTileColumns, kTileRows});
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
    // Each row of a tile is 8 pixels: one 64-bit word, byte i pixel i. A changed pixel's byte is
    // non-zero in its row's `differ` word. Whole PC rows at a time (the compiler vectorises
    // them), so the tiles that did not change, most of them, cost next to nothing; a changed
    // tile's box comes from the first and last non-zero bytes of its rows.
    std::array<std::array<uint64_t, kAcross>, kTileRows> differ;
    for (int row = 0; row < kTileRows; ++row) {
      const size_t at = static_cast<size_t>(tile_row * kTileRows + row) * kPictureColumns;
      for (int tile_column = 0; tile_column < kAcross; ++tile_column) {
        const size_t pixel = at + static_cast<size_t>(tile_column) * kTileColumns;
        differ[row][tile_column] =
            PixelWord(&before.pixels[pixel]) ^ PixelWord(&after.pixels[pixel]);
      }
      if (!any_new_colour) continue;
      for (int x = 0; x < kPictureColumns; ++x) {
        if (new_colour[after.pixels[at + x]]) {
          differ[row][x / kTileColumns] |= uint64_t{0xFF} << (8 * (x % kTileColumns));
        }
      }
    }
    for (int tile_column = 0; tile_column < kAcross; ++tile_column) {
      Box box{kTileColumns, kTileRows, 0, 0};
      for (int row = 0; row < kTileRows; ++row) {
        const uint64_t word = differ[row][tile_column];
        if (word == 0) continue;
        box.left = std::min(box.left, static_cast<uint8_t>(std::countr_zero(word) / 8));
        box.right =
            std::max(box.right, static_cast<uint8_t>(kTileColumns - std::countl_zero(word) / 8));
        box.top = std::min(box.top, static_cast<uint8_t>(row));
        box.bottom = static_cast<uint8_t>(row + 1);
      }
      if (box.right == 0) continue;
      const size_t tile = static_cast<size_t>(tile_row) * kAcross + tile_column;
      tiles.changed_[tile] = true;
      tiles.boxes_[tile] = box;
      tiles.any_ = true;
    }
  }
  return tiles;
}

std::vector<Rect> ChangedTiles::Rects() const {
  return Runs(true);
}

std::vector<Rect> ChangedTiles::PixelRects() const {
  return Runs(false);
}

std::vector<Rect> ChangedTiles::Runs(bool whole_tiles) const {
  std::vector<Rect> rects;
  for (int tile_row = 0; tile_row < kDown; ++tile_row) {
    int tile_column = 0;
    while (tile_column < kAcross) {
      if (!Changed(tile_column, tile_row)) {
        ++tile_column;
        continue;
      }
      const int first = tile_column;
      int left = kTileColumns;
      int right = 0;
      int top = kTileRows;
      int bottom = 0;
      for (; tile_column < kAcross && Changed(tile_column, tile_row); ++tile_column) {
        const Box& box = boxes_[static_cast<size_t>(tile_row) * kAcross + tile_column];
        const int offset = (tile_column - first) * kTileColumns;
        left = std::min(left, offset + box.left);
        right = std::max(right, offset + box.right);
        top = std::min(top, int{box.top});
        bottom = std::max(bottom, int{box.bottom});
      }
      if (whole_tiles) {
        left = 0;
        right = (tile_column - first) * kTileColumns;
        top = 0;
        bottom = kTileRows;
      }
      rects.push_back(
          {first * kTileColumns + left, tile_row * kTileRows + top, right - left, bottom - top});
    }
  }
  return rects;
}

}  // namespace host
