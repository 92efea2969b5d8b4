// The emulated monitor's picture at a video's shared size (1440 x 1080), in YUV 4:2:0 with
// BT.709's colours at limited range, as a player expects it.
//
// The picture is what enlarging it by whole factors with nearest neighbour (320 x 5, 200 x 6, so
// the pixels keep sharp edges) and then shrinking that smoothly (bilinear) to the size gives, but
// worked out in one step from the palette indices: each output sample blends at most two source
// pixels along each axis, with weights fixed by the two sizes and computed once. Samples inside
// a source pixel are its colour exactly; only those on a boundary blend. Source rows that did not
// change since the last picture (most of them, from one refresh to the next) are not worked again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace formats {

class VideoPictureScaler {
 public:
  // Output `columns` x `rows` (even) from `source_columns` x `source_rows` indices. Throws
  // std::invalid_argument when a sample would blend more than two source pixels along an axis
  // (far smaller or hardly larger outputs); 320 x 200 to 1440 x 1080 blends at most two.
  VideoPictureScaler(int source_columns, int source_rows, int columns, int rows);

  // Writes the picture into the three planes (Y at the full size, U and V at half each way).
  // `pixels` holds source_columns x source_rows indices, `rgb` the 8-bit R, G, B of each index.
  void Scale(std::span<const uint8_t> pixels, const std::array<uint8_t, 768>& rgb,
             uint8_t* const planes[3], const int strides[3]);

  // The weights' unit: each output sample's weights along one axis add up to this.
  static constexpr int kWeightOne = 1 << 12;

  // Along one axis: output sample i blends source pixels first[i] and first[i] + 1 with weights
  // weight[i] and kWeightOne - weight[i] (weight[i] is kWeightOne where first[i] is the last).
  struct Taps {
    std::vector<int> first;
    std::vector<int> weight;
  };
  static Taps AxisTaps(int source, int output);

 private:
  // One plane's taps, the samples across that blend two pixels, its colour table (each index's
  // value in 1/64 steps) and each source row blended across, kept from the last picture: only
  // the rows that changed since, or all after the table changed, are blended again.
  struct Plane {
    Taps across;
    Taps down;
    std::vector<int> boundary;
    std::array<uint16_t, 256> values{};
    std::vector<uint16_t> blended;
    bool filled = false;
  };
  void ScalePlane(std::span<const uint8_t> pixels, const std::array<uint16_t, 256>& values,
                  Plane& plane, uint8_t* out, int stride);

  int source_columns_;
  int source_rows_;
  std::array<Plane, 3> planes_;
  std::vector<uint8_t> last_pixels_;  // the last picture's indices
  std::vector<bool> row_changed_;     // source rows that differ from the last picture's
};

}  // namespace formats
