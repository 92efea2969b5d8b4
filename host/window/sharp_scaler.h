// The window's picture scaled on the CPU, for hosts whose OpenGL is itself software (Mesa's
// llvmpipe under Xvfb or without a graphics card), where two textured passes per frame would
// cost most of a core.
//
// The result is the same as the renderer's two passes: the picture enlarged by whole factors with
// nearest-neighbour sampling, then smoothly (bilinearly) scaled to the target rectangle. Only
// output pixels near a PC pixel's edge blend two PC pixels; all others copy one.
#pragma once

#include <cstdint>
#include <vector>

#include "host/picture_layout.h"

namespace host {

class SharpScaler {
 public:
  // Prepares the taps for a `target_width` x `target_height` picture from `source_width` x
  // `source_height`.
  void Configure(int source_width, int source_height, int target_width, int target_height);

  // Scales `source` (0xRRGGBB per pixel, row-major) into `target` (32-bit pixels, `pitch` bytes
  // per row, the rectangle's top-left at `target`). Channels stay in their byte positions, so
  // any 32-bit layout with 8-bit channels works if `source` uses it too.
  void Scale(const uint32_t* source, uint32_t* target, int pitch) const;

  // As Scale, but only the target pixels that sample `changed` (a rectangle of source pixels);
  // every other target pixel would come out as it already is. Returns the rectangle written, in
  // target pixels (empty when `changed` is).
  Rect ScaleRegion(const uint32_t* source, uint32_t* target, int pitch, const Rect& changed) const;

  int TargetWidth() const { return static_cast<int>(columns_.size()); }
  int TargetHeight() const { return static_cast<int>(rows_.size()); }

 private:
  struct Span {
    int first = 0;
    int end = 0;
  };
  struct Tap {
    int first = 0;        // source index
    int second = 0;       // source index, equal to first when no blend is needed
    uint32_t weight = 0;  // of `second`, 0..256
  };
  static std::vector<Tap> Taps(int source, int target);
  // Per source index: the target indices [first, end) whose taps read it.
  static std::vector<Span> Reach(const std::vector<Tap>& taps, int source);
  // The target indices whose taps read a source index in [from, to).
  static Span Touching(const std::vector<Span>& reach, int from, int to);

  int source_width_ = 0;
  int source_height_ = 0;
  bool copies_across_ = false;  // no column blends (a whole factor): each copies one pixel
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<Span> column_reach_;
  std::vector<Span> row_reach_;
  mutable std::vector<uint32_t> row_a_;
  mutable std::vector<uint32_t> row_b_;
};

}  // namespace host
