// The newest picture of the emulated monitor, handed from the program's thread to a front end.
//
// The machine calls the retrace observer on the program's thread at the start of every vertical
// retrace; Publish copies the frame buffer, the DAC and the video mode into a buffer of the
// store's own and hands it in under a lock by a swap. The front end takes the newest whenever it
// draws (at its own pace: the host display's refresh, or the terminal's), again by a swap with a
// buffer it gives back, so the emulated 70.086 Hz never waits for the host and a frame's pixels
// are copied once on their way: out of the machine.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "host/picture_layout.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/vga_dac.h"
#include "platform/vga_timing.h"

namespace host {

inline constexpr int kPictureColumns = platform::kGraphicsColumns;
inline constexpr int kPictureRows = platform::kGraphicsRows;
inline constexpr uint8_t kGraphicsMode = platform::kGraphicsMode;
// The monitor's refresh period for pacing a host's drawing.
inline constexpr std::chrono::nanoseconds kRefreshPeriod{platform::VgaTiming::kFrameNsNearest};

struct Frame {
  uint64_t refresh = 0;  // 0: nothing published yet
  uint8_t video_mode = 0x03;
  // Palette indices, 320 x 200 row-major; on the heap, so that a frame moves by a swap.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPictureColumns * kPictureRows);
  std::array<uint8_t, platform::VgaDac::kBytes> dac{};  // 6-bit R, G, B
  // When the retrace that showed it began, on the host's steady clock: a front end that draws at
  // the monitor's pace looks for the next frame one refresh later.
  std::chrono::steady_clock::time_point published{};

  // The colour of palette entry `index` widened to 8 bits per channel (platform::WidenDac).
  uint32_t Rgb(uint8_t index) const;
};

// The pixels of `frame` inside `rects` in `colours` (one per palette index), written to the same
// places of `picture` (320 x 200, row-major); the pixels outside keep what they have.
void ColourPixels(const Frame& frame, const std::array<uint32_t, 256>& colours,
                  std::span<const Rect> rects, uint32_t* picture);

// What differs between two frames, in tiles of 8 x 4 PC pixels. From one refresh to the next
// only the stars and the logo's edge move, a small part of the picture (tiles of 16 x 8 would
// take in three times as many pixels around the single-pixel stars); the front ends redraw only
// the changed tiles. A tile changes when one of its pixels does or shows a palette entry
// whose colour changed; a new mode changes every tile.
class ChangedTiles {
 public:
  static constexpr int kTileColumns = 8;  // PC pixels
  static constexpr int kTileRows = 4;
  static constexpr int kAcross = kPictureColumns / kTileColumns;
  static constexpr int kDown = kPictureRows / kTileRows;

  static ChangedTiles All();
  static ChangedTiles Between(const Frame& before, const Frame& after);

  bool Any() const { return any_; }
  bool Changed(int tile_column, int tile_row) const {
    return changed_[static_cast<size_t>(tile_row) * kAcross + tile_column];
  }
  // The changed tiles as rectangles in PC pixels: per tile row, each run of changed tiles.
  std::vector<Rect> Rects() const;
  // The same runs, each cut down to the box around the pixels in it that changed: a star that
  // moves changes one or two pixels of its tile, and every pixel left out is one fewer to scale
  // and to send to the display server.
  std::vector<Rect> PixelRects() const;

 private:
  // The changed pixels' box inside a tile, in pixels from its top-left corner; right and bottom
  // are past the box. Empty (right 0) for a tile that did not change.
  struct Box {
    uint8_t left = 0;
    uint8_t top = 0;
    uint8_t right = 0;
    uint8_t bottom = 0;
  };
  std::vector<Rect> Runs(bool whole_tiles) const;

  std::array<bool, kAcross * kDown> changed_{};
  std::array<Box, kAcross * kDown> boxes_{};
  bool any_ = false;
};

class FrameStore {
 public:
  // Program thread, from the retrace observer.
  void Publish(const platform::Machine& machine, uint64_t refresh);

  // One taking thread: when a frame was published since the last take, swaps it into `frame`
  // (whose old contents the store keeps as a buffer to publish into). False when there is
  // nothing new, and `frame` is left as it is.
  bool TakeIfNewer(Frame& frame);

 private:
  Frame back_;  // the program thread's: filled by Publish outside the lock
  std::mutex mutex_;
  Frame newest_;
  bool fresh_ = false;  // newest_ is a frame not yet taken
};

}  // namespace host
