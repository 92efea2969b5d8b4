#include "formats/video_picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "formats/bt709.h"

namespace formats {
namespace {

constexpr int kValueFractionBits = 6;  // the colour tables' values are in 1/64 steps
constexpr int kWeightBits = 12;
static_assert(VideoPictureScaler::kWeightOne == 1 << kWeightBits);

// A level in 1/64 steps, kept on the side of the half step that rounds to the level's nearest
// whole value, so that a pixel's inside, which rounds only this value, is exactly that value.
uint16_t InSteps(double level) {
  constexpr long kOne = 1 << kValueFractionBits;
  const long whole = std::lround(level);
  return static_cast<uint16_t>(
      std::clamp(std::lround(level * kOne), whole * kOne - kOne / 2, whole * kOne + kOne / 2 - 1));
}

}  // namespace

VideoPictureScaler::Taps VideoPictureScaler::AxisTaps(int source, int output) {
  // The whole factor: the least that reaches the output size, so the smooth step only shrinks.
  const int factor = (output + source - 1) / source;
  const int enlarged = source * factor;
  const double step = double(enlarged) / output;  // enlarged pixels a sample spans
  const double radius = std::max(step, 1.0);      // a bilinear filter widened to span them
  Taps taps;
  for (int i = 0; i < output; ++i) {
    // The sample's centre in enlarged pixels, and each enlarged pixel's share by its distance.
    const double centre = (i + 0.5) * step - 0.5;
    std::array<double, 2> share{};
    int first = -1;
    for (int j = int(std::floor(centre - radius)); j <= int(std::ceil(centre + radius)); ++j) {
      const double weight = 1.0 - std::abs(j - centre) / radius;
      if (weight <= 0) continue;
      // Beyond the edges the edge pixel goes on, as a scaler repeats it.
      const int pixel = std::clamp(j, 0, enlarged - 1) / factor;
      if (first < 0) first = pixel;
      if (pixel - first > 1) {
        throw std::invalid_argument("a sample of " + std::to_string(output) +
                                    " spans more than two of " + std::to_string(source) +
                                    " pixels");
      }
      share[size_t(pixel - first)] += weight;
    }
    // At the last source pixel the second share is 0: nothing beyond it is read.
    taps.first.push_back(first);
    taps.weight.push_back(int(std::lround(kWeightOne * share[0] / (share[0] + share[1]))));
  }
  return taps;
}

VideoPictureScaler::VideoPictureScaler(int source_columns, int source_rows, int columns, int rows)
    : source_columns_(source_columns),
      source_rows_(source_rows),
      last_pixels_(size_t(source_columns) * size_t(source_rows)),
      row_changed_(size_t(source_rows), true) {
  for (size_t i = 0; i < planes_.size(); ++i) {
    const int width = i == 0 ? columns : columns / 2;
    planes_[i].across = AxisTaps(source_columns, width);
    planes_[i].down = AxisTaps(source_rows, i == 0 ? rows : rows / 2);
    planes_[i].blended.resize(size_t(source_rows) * size_t(width));
    for (int x = 0; x < width; ++x) {
      if (planes_[i].across.weight[size_t(x)] != kWeightOne) planes_[i].boundary.push_back(x);
    }
  }
}

void VideoPictureScaler::ScalePlane(std::span<const uint8_t> pixels,
                                    const std::array<uint16_t, 256>& values, Plane& plane,
                                    uint8_t* out, int stride) {
  const Taps& across = plane.across;
  const Taps& down = plane.down;
  const size_t width = across.first.size();
  constexpr int kFractionHalf = 1 << (kValueFractionBits - 1);
  const bool all_rows = !plane.filled || values != plane.values;
  plane.values = values;
  plane.filled = true;
  // Across first, for each source row that changed.
  std::vector<int> row_values(static_cast<size_t>(source_columns_));
  for (int y = 0; y < source_rows_; ++y) {
    if (!all_rows && !row_changed_[size_t(y)]) continue;
    const uint8_t* row = pixels.data() + size_t(y) * size_t(source_columns_);
    for (int x = 0; x < source_columns_; ++x) row_values[size_t(x)] = values[row[x]];
    uint16_t* blended = plane.blended.data() + size_t(y) * width;
    // Every sample its first pixel's value, then those on a boundary blended.
    for (size_t x = 0; x < width; ++x) blended[x] = uint16_t(row_values[size_t(across.first[x])]);
    for (const int x : plane.boundary) {
      const int w = across.weight[size_t(x)];
      const size_t first = size_t(across.first[size_t(x)]);
      blended[x] = uint16_t(
          (w * row_values[first] + (kWeightOne - w) * row_values[first + 1] + kWeightOne / 2) >>
          kWeightBits);
    }
  }
  // Then down, for each output row, to whole steps.
  constexpr int kShift = kWeightBits + kValueFractionBits;
  for (size_t y = 0; y < down.first.size(); ++y) {
    const int w = down.weight[y];
    const size_t first = size_t(down.first[y]);
    uint8_t* row = out + y * size_t(stride);
    const uint16_t* upper = plane.blended.data() + first * width;
    if (w == kWeightOne) {
      for (size_t x = 0; x < width; ++x) {
        row[x] = uint8_t((upper[x] + kFractionHalf) >> kValueFractionBits);
      }
      continue;
    }
    const uint16_t* lower = upper + width;
    const uint32_t w_upper = uint32_t(w);
    const uint32_t w_lower = uint32_t(kWeightOne - w);
    for (size_t x = 0; x < width; ++x) {
      row[x] = uint8_t((w_upper * upper[x] + w_lower * lower[x] + (1u << (kShift - 1))) >> kShift);
    }
  }
}

void VideoPictureScaler::Scale(std::span<const uint8_t> pixels, const std::array<uint8_t, 768>& rgb,
                               uint8_t* const planes[3], const int strides[3]) {
  std::array<std::array<uint16_t, 256>, 3> values{};
  for (int i = 0; i < 256; ++i) {
    const std::array<double, 3> levels = Bt709Levels(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    for (size_t plane = 0; plane < levels.size(); ++plane) {
      values[plane][i] = InSteps(levels[plane]);
    }
  }
  const size_t columns = size_t(source_columns_);
  for (int y = 0; y < source_rows_; ++y) {
    const auto row = pixels.begin() + ptrdiff_t(size_t(y) * columns);
    const auto last = last_pixels_.begin() + ptrdiff_t(size_t(y) * columns);
    row_changed_[size_t(y)] = !std::equal(row, row + ptrdiff_t(columns), last);
  }
  std::copy_n(pixels.begin(), last_pixels_.size(), last_pixels_.begin());
  for (size_t i = 0; i < planes_.size(); ++i) {
    ScalePlane(pixels, values[i], planes_[i], planes[i], strides[i]);
  }
}

}  // namespace formats
