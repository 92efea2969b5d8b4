// The picture at the shared video size: BT.709 colours at limited range, the pixels' insides
// exactly their colour and only their boundaries blended, the two halves of the picture alike.
#include "formats/video_picture_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using formats::VideoPictureScaler;

constexpr int kSourceColumns = 320;
constexpr int kSourceRows = 200;
constexpr int kColumns = 1440;
constexpr int kRows = 1080;

struct Planes {
  std::vector<uint8_t> y = std::vector<uint8_t>(size_t(kColumns) * kRows);
  std::vector<uint8_t> u = std::vector<uint8_t>(size_t(kColumns / 2) * (kRows / 2));
  std::vector<uint8_t> v = std::vector<uint8_t>(size_t(kColumns / 2) * (kRows / 2));
};

Planes Scaled(const std::vector<uint8_t>& pixels, const std::array<uint8_t, 768>& rgb) {
  Planes planes;
  VideoPictureScaler scaler(kSourceColumns, kSourceRows, kColumns, kRows);
  uint8_t* const data[3] = {planes.y.data(), planes.u.data(), planes.v.data()};
  const int strides[3] = {kColumns, kColumns / 2, kColumns / 2};
  scaler.Scale(pixels, rgb, data, strides);
  return planes;
}

TEST(VideoPictureScaler, OneColourEverywhereIsItsBt709LimitedRangeValue) {
  struct Case {
    const char* what;
    std::array<uint8_t, 3> rgb;
    uint8_t y, u, v;
  };
  for (const Case& c :
       {Case{"black", {0, 0, 0}, 16, 128, 128}, Case{"white", {255, 255, 255}, 235, 128, 128},
        Case{"red", {255, 0, 0}, 63, 102, 240}, Case{"green", {0, 255, 0}, 173, 42, 26},
        Case{"blue", {0, 0, 255}, 32, 240, 118}}) {
    SCOPED_TRACE(c.what);
    std::array<uint8_t, 768> rgb{};
    std::copy(c.rgb.begin(), c.rgb.end(), rgb.begin() + 3 * 7);
    const Planes planes = Scaled(std::vector<uint8_t>(kSourceColumns * kSourceRows, 7), rgb);
    EXPECT_EQ(std::count(planes.y.begin(), planes.y.end(), c.y), std::ssize(planes.y));
    EXPECT_EQ(std::count(planes.u.begin(), planes.u.end(), c.u), std::ssize(planes.u));
    EXPECT_EQ(std::count(planes.v.begin(), planes.v.end(), c.v), std::ssize(planes.v));
  }
}

// The source pixel under an output sample's centre, along one axis.
int SourceUnder(int sample, int source, int output) {
  return int((2 * int64_t(sample) + 1) * source / (2 * int64_t(output)));
}

// Grey levels at random over the picture: a luma sample whose neighbours on both sides, along
// both axes, have their centres on one source pixel is that pixel's level exactly; any other lies
// between the levels of the pixels under those neighbours.
TEST(VideoPictureScaler, PixelsKeepTheirColourInsideAndBlendOnlyAtTheirEdges) {
  std::vector<uint8_t> pixels(kSourceColumns * kSourceRows);
  uint32_t state = 7;
  for (uint8_t& index : pixels) {
    state = state * 1'103'515'245u + 12'345u;
    index = uint8_t(state >> 24);
  }
  std::array<uint8_t, 768> rgb{};
  for (int i = 0; i < 256; ++i) std::fill_n(rgb.begin() + 3 * i, 3, uint8_t(i));
  const Planes planes = Scaled(pixels, rgb);
  // Luma of grey level g: 16 + 219 g / 255, as a whole step.
  auto luma = [&](int column, int row) {
    return int(16 + 219.0 * pixels[size_t(row) * kSourceColumns + column] / 255.0 + 0.5);
  };
  int exact = 0;
  for (int y = 1; y + 1 < kRows; ++y) {
    const int top = SourceUnder(y - 1, kSourceRows, kRows);
    const int bottom = SourceUnder(y + 1, kSourceRows, kRows);
    for (int x = 1; x + 1 < kColumns; ++x) {
      const int left = SourceUnder(x - 1, kSourceColumns, kColumns);
      const int right = SourceUnder(x + 1, kSourceColumns, kColumns);
      const int value = planes.y[size_t(y) * kColumns + x];
      if (top == bottom && left == right) {
        ASSERT_EQ(value, luma(left, top)) << x << ", " << y;
        ++exact;
        continue;
      }
      const std::array<int, 4> around = {luma(left, top), luma(right, top), luma(left, bottom),
                                         luma(right, bottom)};
      ASSERT_GE(value, *std::min_element(around.begin(), around.end())) << x << ", " << y;
      ASSERT_LE(value, *std::max_element(around.begin(), around.end())) << x << ", " << y;
    }
  }
  // Of the 4.5 samples across a pixel and the 5.4 down it, about 2.5 and 3.4 have both
  // neighbours on it: a third of the picture is held to its exact colour.
  EXPECT_GT(exact, kColumns * kRows / 3);
}

// One scaler fed a run of pictures, each a little different from the one before (a few rows,
// an edge row, the palette), makes what a new scaler makes of each: no row is left stale.
TEST(VideoPictureScaler, APictureAfterAnotherIsWhatItIsAlone) {
  std::vector<uint8_t> pixels(kSourceColumns * kSourceRows);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 / 7);
  std::array<uint8_t, 768> rgb{};
  for (int i = 0; i < 768; ++i) rgb[size_t(i)] = uint8_t(i * 5);

  VideoPictureScaler running(kSourceColumns, kSourceRows, kColumns, kRows);
  Planes planes;
  uint8_t* const data[3] = {planes.y.data(), planes.u.data(), planes.v.data()};
  const int strides[3] = {kColumns, kColumns / 2, kColumns / 2};
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the first picture", [] {}},
      {"the same again", [] {}},
      {"two rows",
       [&] {
         pixels[57 * kSourceColumns + 100] ^= 0xFF;
         pixels[58 * kSourceColumns] = 1;
       }},
      {"the last row", [&] { pixels[pixels.size() - 1] = 200; }},
      {"the palette", [&] { rgb[3 * pixels[0]] ^= 0x80; }},
      {"the first row back", [&] { pixels[0] = uint8_t(pixels[0] + 1); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    running.Scale(pixels, rgb, data, strides);
    const Planes alone = Scaled(pixels, rgb);
    // Compared whole, without printing a million samples.
    ASSERT_TRUE(planes.y == alone.y);
    ASSERT_TRUE(planes.u == alone.u);
    ASSERT_TRUE(planes.v == alone.v);
  }
}

TEST(VideoPictureScaler, EachAxisBlendsNeighboursAlikeFromBothEnds) {
  for (const auto& [source, output] :
       {std::pair{320, 1440}, std::pair{200, 1080}, std::pair{320, 720}, std::pair{200, 540}}) {
    SCOPED_TRACE(std::to_string(source) + " to " + std::to_string(output));
    const VideoPictureScaler::Taps taps = VideoPictureScaler::AxisTaps(source, output);
    ASSERT_EQ(taps.first.size(), size_t(output));
    // Each sample's weight on each source pixel, then the mirror image's on the mirror pixel.
    auto weight_on = [&](int sample, int pixel) {
      const int first = taps.first[size_t(sample)];
      const int weight = taps.weight[size_t(sample)];
      return pixel == first       ? weight
             : pixel == first + 1 ? VideoPictureScaler::kWeightOne - weight
                                  : 0;
    };
    for (int i = 0; i < output; ++i) {
      ASSERT_GE(taps.first[size_t(i)], 0);
      ASSERT_LT(taps.first[size_t(i)], source);
      ASSERT_GE(taps.weight[size_t(i)], 0);
      ASSERT_LE(taps.weight[size_t(i)], VideoPictureScaler::kWeightOne);
      if (taps.first[size_t(i)] == source - 1) {
        ASSERT_EQ(taps.weight[size_t(i)], VideoPictureScaler::kWeightOne);
      }
      if (i > 0) {
        ASSERT_GE(taps.first[size_t(i)], taps.first[size_t(i - 1)]);
      }
      for (int pixel = taps.first[size_t(i)]; pixel <= taps.first[size_t(i)] + 1; ++pixel) {
        EXPECT_NEAR(weight_on(i, pixel), weight_on(output - 1 - i, source - 1 - pixel), 1)
            << "sample " << i << ", pixel " << pixel;
      }
    }
  }
}

TEST(VideoPictureScaler, RefusesSizesWhoseSamplesBlendMoreThanTwoPixels) {
  EXPECT_THROW(VideoPictureScaler(320, 200, 160, 100), std::invalid_argument);
}

}  // namespace
