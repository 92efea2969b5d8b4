// Our chip against the peer's renders of the same register streams (ymfm's YM3812 core),
// sample by sample, under the VGM timing rule. The renders live outside the repository, in
// ../shared/opl2-reference; the test is skipped without them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/opl_render.h"
#include "formats/vgm.h"

namespace {

const std::filesystem::path kReferenceDir = KYRN_OPL2_REFERENCE_DIR;

// Joins byte pairs low byte first, so the result doesn't depend on the host's byte order: 34 12
// becomes 0x1234, and FF FF becomes 65,535, which the cast turns into -1. An odd last byte is
// dropped.
std::vector<int16_t> ReadS16(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

class Opl2Reference : public testing::TestWithParam<std::string> {};

TEST_P(Opl2Reference, SamplesMatchThePeer) {
  const std::filesystem::path vgm = kReferenceDir / (GetParam() + ".vgm");
  const std::filesystem::path expected_path = kReferenceDir / (GetParam() + ".ymfm.s16");
  // The skip returns from the test here, so the reads below run only when both files exist.
  if (!std::filesystem::exists(vgm) || !std::filesystem::exists(expected_path)) {
    GTEST_SKIP() << "no reference render in " << kReferenceDir;
  }
  const std::vector<int16_t> ours = formats::RenderVgm(formats::ReadVgmFile(vgm));
  const std::vector<int16_t> expected = ReadS16(expected_path);
  // Must stop the test on a mismatch: the loop below indexes both vectors by the expected size.
  ASSERT_EQ(ours.size(), expected.size());

  size_t identical = 0;
  // The size itself means that no difference has been found yet, as no sample has that index.
  size_t first_difference = expected.size();
  double signal = 0, noise = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const double difference = static_cast<double>(ours[i]) - expected[i];
    if (difference == 0) {
      ++identical;
    } else if (first_difference == expected.size()) {
      first_difference = i;
    }
    signal += static_cast<double>(expected[i]) * expected[i];
    noise += difference * difference;
  }
  const double fraction = double(identical) / expected.size();
  // Identical renders have zero noise, so the division is avoided and infinity passes the limit
  // below. 60 dB means that the squared error sums to a millionth of the signal's.
  const double snr_db = noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
  std::printf("%s: %zu samples, exact match %.6f, SNR %.1f dB\n", GetParam().c_str(),
              expected.size(), fraction, snr_db);
  RecordProperty("exact_match_fraction", std::to_string(fraction));
  RecordProperty("snr_db", std::to_string(snr_db));

  EXPECT_GE(snr_db, 60.0);
  // Stricter than the ratio: one sample off by one fails here. The message is evaluated only on
  // failure, when some sample differed and first_difference is therefore a valid index.
  EXPECT_EQ(identical, expected.size())
      << "first difference at sample " << first_difference << ": ours " << ours[first_difference]
      << ", peer " << expected[first_difference];
}

// Each name serves both as the file stem in the reference directory and as the test's suffix, so
// it must keep to characters a test name allows.
INSTANTIATE_TEST_SUITE_P(Streams, Opl2Reference,
                         testing::Values("p_a_sine", "p_b_poly", "p_c_stress", "p_d_rhythm"),
                         [](const auto& info) { return info.param; });

}  // namespace
