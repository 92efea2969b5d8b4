#include "formats/video_picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace formats {
namespace {

constexpr int kValueFractionBits = 6;  // the colour tables' values are in 1/64 steps
constexpr int kWeightBits = 12;
static_assert(VideoPictureScaler::kWeightOne == 1 << kWeightBits);

// BT.709's luma weights; Y' takes 219 steps from 16, Cb and Cr 224 steps around 128.
constexpr double kRedLuma = 0.2126;
constexpr double kBlueLuma = 0.0722;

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
      luma_across_(AxisTaps(source_columns, columns)),
      luma_down_(AxisTaps(source_rows, rows)),
      chroma_across_(AxisTaps(source_columns, columns / 2)),
      chroma_down_(AxisTaps(source_rows, rows / 2)),
      blended_rows_(size_t(source_rows) * size_t(columns)) {}

void VideoPictureScaler::ScalePlane(std::span<const uint8_t> pixels,
                                    const std::array<uint16_t, 256>& values, const Taps& across,
                                    const Taps& down, uint8_t* plane, int stride) {
  const size_t width = across.first.size();
  // Across first, once for each source row: a value in 1/64 steps, rounded.
  for (int y = 0; y < source_rows_; ++y) {
    const uint8_t* row = pixels.data() + size_t(y) * size_t(source_columns_);
    uint16_t* blended = blended_rows_.data() + size_t(y) * width;
    for (size_t x = 0; x < width; ++x) {
      const int left = values[row[across.first[x]]];
      const int right = values[row[std::min(across.first[x] + 1, source_columns_ - 1)]];
      const int w = across.weight[x];
      blended[x] = uint16_t((w * left + (kWeightOne - w) * right + kWeightOne / 2) >> kWeightBits);
    }
  }
  // Then down, for each output row, to whole steps.
  constexpr int kShift = kWeightBits + kValueFractionBits;
  for (size_t y = 0; y < down.first.size(); ++y) {
    const uint16_t* upper = blended_rows_.data() + size_t(down.first[y]) * width;
    const uint16_t* lower =
        blended_rows_.data() + size_t(std::min(down.first[y] + 1, source_rows_ - 1)) * width;
    const int w = down.weight[y];
    uint8_t* out = plane + y * size_t(stride);
    for (size_t x = 0; x < width; ++x) {
      out[x] =
          uint8_t((w * upper[x] + (kWeightOne - w) * lower[x] + (1 << (kShift - 1))) >> kShift);
    }
  }
}

void VideoPictureScaler::Scale(std::span<const uint8_t> pixels, const std::array<uint8_t, 768>& rgb,
                               uint8_t* const planes[3], const int strides[3]) {
  std::array<uint16_t, 256> luma{};
  std::array<uint16_t, 256> blue{};
  std::array<uint16_t, 256> red{};
  for (int i = 0; i < 256; ++i) {
    const double r = rgb[3 * i] / 255.0;
    const double g = rgb[3 * i + 1] / 255.0;
    const double b = rgb[3 * i + 2] / 255.0;
    const double y = kRedLuma * r + (1 - kRedLuma - kBlueLuma) * g + kBlueLuma * b;
    luma[i] = InSteps(16 + 219 * y);
    blue[i] = InSteps(128 + 224 * (b - y) / (2 * (1 - kBlueLuma)));
    red[i] = InSteps(128 + 224 * (r - y) / (2 * (1 - kRedLuma)));
  }
  ScalePlane(pixels, luma, luma_across_, luma_down_, planes[0], strides[0]);
  ScalePlane(pixels, blue, chroma_across_, chroma_down_, planes[1], strides[1]);
  ScalePlane(pixels, red, chroma_across_, chroma_down_, planes[2], strides[2]);
}

}  // namespace formats
