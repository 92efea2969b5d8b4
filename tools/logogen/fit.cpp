/*
 * Turns per-pixel distances and tones into results that meet exact counts. FitSilhouette sorts the
 * allowed pixels by distance and keeps the first kOpaquePixels; FitColours rounds tones to palette
 * indices, then moves spare pixels onto ramp entries that have none. The two share no state: the
 * caller shades the pixels flagged by the first and leaves the others kNone for the second. Both
 * throw when their target cannot be met.
 */
#include "tools/logogen/fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

#include "tools/logogen/field.h"
#include "tools/logogen/palette.h"

namespace logogen {
namespace {

bool InAllowedArea(int i) {
  const int column = i % kColumns;
  const int row = i / kColumns;
  return column >= kFirstOpaqueColumn && column <= kLastOpaqueColumn && row >= kFirstOpaqueRow &&
         row <= kLastOpaqueRow;
}

int RampFirst(Ramp ramp) {
  return ramp == Ramp::kDark ? kDarkFirst : kChromeFirst;
}
int RampLast(Ramp ramp) {
  return ramp == Ramp::kDark ? kDarkLast : kChromeLast;
}

// Rounds the tone to the nearest entry of its ramp: kDark at 0.5 gives 65 + 30 = 95, kChrome at
// 0.5 gives 126 + 64 = 190. Any ramp but kDark counts as chrome here, so callers must drop kNone
// first.
int IndexOf(const Tone& tone) {
  const int first = RampFirst(tone.ramp);
  const int last = RampLast(tone.ramp);
  return first + static_cast<int>(std::lround(std::clamp(tone.value, 0.0, 1.0) * (last - first)));
}

}  // namespace

std::vector<uint8_t> FitSilhouette(const std::vector<double>& body_distance,
                                   double& outline_width) {
  std::vector<int> order;
  int body_pixels = 0;
  for (int i = 0; i < kColumns * kRows; ++i) {
    if (!InAllowedArea(i)) continue;
    order.push_back(i);
    if (body_distance[i] <= 0) ++body_pixels;
  }
  if (body_pixels > kOpaquePixels) {
    throw std::runtime_error("the letters alone cover " + std::to_string(body_pixels) +
                             " pixels, more than " + std::to_string(kOpaquePixels));
  }
  // Stable, so that equal distances stay in pixel order. The allowed area holds 308 * 110 = 33,880
  // pixels, more than kOpaquePixels, so the lookups in `order` below stay in range.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return body_distance[a] < body_distance[b]; });
  std::vector<uint8_t> opaque(kColumns * kRows, 0);
  for (int k = 0; k < kOpaquePixels; ++k) opaque[order[k]] = 1;
  outline_width = body_distance[order[kOpaquePixels - 1]];
  // The border must not clip the outline: nothing outside the allowed area may be as near.
  for (int i = 0; i < kColumns * kRows; ++i) {
    if (!InAllowedArea(i) && body_distance[i] <= outline_width) {
      throw std::runtime_error("the outline reaches the border at column " +
                               std::to_string(i % kColumns) + ", row " +
                               std::to_string(i / kColumns));
    }
  }
  return opaque;
}

std::vector<uint8_t> FitColours(const std::vector<Tone>& tones, int& changed) {
  std::vector<uint8_t> image(kColumns * kRows, kTransparent);
  std::vector<int> uses(256, 0);
  for (size_t i = 0; i < tones.size(); ++i) {
    if (tones[i].ramp == Ramp::kNone) continue;
    image[i] = static_cast<uint8_t>(IndexOf(tones[i]));
    ++uses[image[i]];
  }
  changed = 0;
  for (int index = kDarkFirst; index <= kChromeLast; ++index) {
    if (uses[index] > 0) continue;
    const Ramp ramp = index <= kDarkLast ? Ramp::kDark : Ramp::kChrome;
    const double wanted =
        double(index - RampFirst(ramp)) / double(RampLast(ramp) - RampFirst(ramp));
    int best = -1;
    double best_gap = 0;
    for (size_t i = 0; i < tones.size(); ++i) {
      // An entry down to its last pixel gives none away, so filling one gap cannot open another,
      // and a pixel moved for an earlier index stays there.
      if (tones[i].ramp != ramp || uses[image[i]] < 2) continue;
      const double gap = std::abs(tones[i].value - wanted);
      if (best < 0 || gap < best_gap) {
        best = static_cast<int>(i);
        best_gap = gap;
      }
    }
    if (best < 0) throw std::runtime_error("no pixel left to carry index " + std::to_string(index));
    --uses[image[best]];
    image[best] = static_cast<uint8_t>(index);
    ++uses[index];
    ++changed;
  }
  return image;
}

}  // namespace logogen
