// The shape of assets/tune.rad, read straight from its bytes with the RAD 1.0 layout: header,
// description, instrument list, order list, pattern offset table, pattern data.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "tests/assets/tune/tune_files.h"

namespace {

struct Walk {
  // Offset of the first instrument's number byte, just after the 0 that closes the description.
  std::size_t instruments_at = 0;
  std::vector<int> instrument_numbers;
  std::vector<std::uint8_t> connection_bytes;  // register 0xC0 of each instrument
  std::vector<std::uint8_t> order;
  std::array<unsigned, 32> pattern_offsets{};
};

// Walks the header in file order, each part starting where the previous one ended. Byte reads
// through at() throw past the end, which fails the test.
Walk WalkHeader(const std::vector<std::uint8_t>& tune) {
  Walk walk;
  // Byte 18 follows the signature, version and flags. The walk takes a description to be there
  // without looking at its flag.
  std::size_t at = 18;
  while (tune.at(at) != 0) ++at;  // description, up to and including its 0 byte
  walk.instruments_at = ++at;
  while (tune.at(at) != 0) {
    walk.instrument_numbers.push_back(tune[at]);
    // The record starts one byte after the number, and its byte 8 holds the connection bit.
    walk.connection_bytes.push_back(tune.at(at + 1 + 8));
    // One number byte plus the 11-byte record.
    at += 12;
  }
  ++at;
  const int count = tune.at(at++);
  walk.order.assign(tune.begin() + static_cast<long>(at),
                    tune.begin() + static_cast<long>(at + count));
  at += count;
  for (int p = 0; p < 32; ++p)
    walk.pattern_offsets[p] = tune.at(at + 2 * p) | tune.at(at + 2 * p + 1) << 8;
  return walk;
}

TEST(TuneShape, HeaderDescriptionInstrumentsAndOrderList) {
  const auto tune = tune_test::ReadTune();
  ASSERT_EQ(tune.size(), 4270u);
  EXPECT_EQ(std::string(tune.begin(), tune.begin() + 16), "RAD by REALiTY!!");
  EXPECT_EQ(tune[16], 0x10);
  EXPECT_EQ(tune[17], 0xC2);  // description, slow timer, Speed 2

  const Walk walk = WalkHeader(tune);
  // An empty description would be a lone 0 at offset 18, putting the instruments at exactly 19.
  EXPECT_GT(walk.instruments_at, 19u) << "the description is not empty";
  EXPECT_EQ(walk.instrument_numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  for (std::size_t i = 0; i < walk.connection_bytes.size(); ++i) {
    // With connection 0 only the carrier sounds, and the carrier is what a volume change or a
    // master-volume fade scales.
    EXPECT_EQ(walk.connection_bytes[i] & 1, 0) << "instrument " << i + 1 << " is FM";
  }

  ASSERT_EQ(walk.order.size(), 50u);
  std::set<int> played;
  for (int i = 0; i < 23; ++i) {
    EXPECT_LT(walk.order[i], 7) << "entry " << i << " names a stored pattern";
    played.insert(walk.order[i]);
  }
  // Seven distinct values, each below 7, can only be patterns 0..6.
  EXPECT_EQ(played.size(), 7u) << "every stored pattern is played";
  // 0x80 is a jump to entry 0, so the remaining 27 entries all lead back to the start.
  for (int i = 23; i < 50; ++i) EXPECT_EQ(walk.order[i], 0x80) << "entry " << i;

  for (int p = 0; p < 32; ++p) {
    EXPECT_EQ(walk.pattern_offsets[p] != 0, p < 7) << "pattern " << p;
  }
}

TEST(TuneShape, PatternsUseNoEffectsAndTheLastOneEndsTheFileAtLine5) {
  const auto tune = tune_test::ReadTune();
  const Walk walk = WalkHeader(tune);
  // The pattern stored last is the one with the highest offset, which need not be the one with the
  // highest number.
  const unsigned last_offset =
      *std::max_element(walk.pattern_offsets.begin(), walk.pattern_offsets.begin() + 7);

  for (int p = 0; p < 7; ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    std::size_t at = walk.pattern_offsets[p];
    std::vector<int> lines;
    bool last_line = false;
    while (!last_line) {
      const std::uint8_t line_byte = tune.at(at++);
      last_line = line_byte & 0x80;
      const int line = line_byte & 0x7F;
      ASSERT_TRUE(lines.empty() || line > lines.back()) << "lines ascend";
      ASSERT_LT(line, 64);
      lines.push_back(line);
      bool last_entry = false;
      while (!last_entry) {
        const std::uint8_t channel = tune.at(at);
        const std::uint8_t note = tune.at(at + 1);
        const std::uint8_t third = tune.at(at + 2);
        at += 3;
        last_entry = channel & 0x80;
        ASSERT_LT(channel & 0x7F, 9) << "line " << line;
        // A non-zero low nibble would mean a fourth byte in the entry, and the fixed step of 3
        // above would lose its place.
        ASSERT_EQ(third & 0x0F, 0) << "line " << line << ": no effect, so no parameter byte";
        const int n = note & 0x0F;
        // The instrument number has five bits, the top one kept in bit 7 of the note byte: note
        // 0x81 with third byte 0x20 gives 16 + 2 = 18.
        const int instrument = (note >> 7) * 16 + (third >> 4);
        if (n == 15) {
          EXPECT_EQ(instrument, 0) << "line " << line << ": a plain key-off";
        } else {
          ASSERT_TRUE(n >= 1 && n <= 12) << "line " << line;
          // Channels 0..8 are tied to instruments 1..9, so no channel ever switches instrument.
          EXPECT_EQ(instrument, (channel & 0x0F) + 1) << "line " << line << ": own instrument";
        }
      }
    }
    if (walk.pattern_offsets[p] == last_offset) {
      EXPECT_EQ(lines, (std::vector<int>{0, 1, 2, 3, 4, 5}));
      EXPECT_EQ(at, tune.size()) << "the last stored pattern ends at the tune's last byte";
    }
  }
}

}  // namespace
