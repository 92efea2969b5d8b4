// tunec on small scores: how the notation maps to bytes, and the faults it reports with their line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/player.h"
#include "player/tune_format.h"
#include "tools/tunec/score_compiler.h"

namespace {

// Compiles scores held in strings and checks either the exact bytes of a good one or the line and
// message of a bad one. The good score covers the layout from the flags byte to the last pattern
// line. The bad ones run as a parameterized table, most of them built by Score(), which wraps a
// staff in a fixed frame so that its line number is known. This instrument text is part of both,
// and its four lines count: adding one would shift the expected lines in the table.
const std::string kInstrument =
    "instrument 1 plain\n"
    "  carrier mult 1 level 0 attack 15\n"
    "  modulator mult 1 level 63\n"
    "  feedback 0 fm\n";

TEST(Tunec, PitchesRestsAndTheLayoutOfASmallTune) {
  const std::string score = "speed 2\ntimer slow\n" + kInstrument +
                            "voice 3 v instrument 1\n"
                            "order 0 ->0\n"
                            "pattern 0 p\n"
                            "  v . . c4 c#4 cb4 - . . c8 c#0 -:54\n";
  const tunec::CompileResult result = tunec::CompileScore(score);
  ASSERT_TRUE(result.ok) << result.error.line << ": " << result.error.message;
  const std::vector<std::uint8_t>& b = result.bytes;

  // 34 bytes up to the offset table, 32 two-byte offsets and seven stored lines of four bytes: 34
  // + 64 + 28 = 126.
  ASSERT_EQ(b.size(), 126u);
  EXPECT_EQ(b[17], 0x42) << "no description, slow timer, Speed 2";
  EXPECT_EQ(b[18], 1) << "the instrument list starts right after the flags";
  // Eleven bytes, with carrier and modulator values in turn: level 63 is the 0x3F in the
  // modulator's place, and attack 15 is the high half of 0xF0.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 19, b.begin() + 30),
            (std::vector<std::uint8_t>{0x01, 0x01, 0x00, 0x3F, 0xF0, 0x00, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b[30], 0) << "end of the instrument list";
  // The jump takes an entry of its own, so one pattern and one jump count as two.
  EXPECT_EQ(b[31], 2) << "order count";
  EXPECT_EQ(b[32], 0x00);
  EXPECT_EQ(b[33], 0x80) << "jump marker to entry 0";
  // Offsets are 16 bits, low byte first, counted from the start of the tune.
  EXPECT_EQ(b[34] | b[35] << 8, 98) << "pattern 0 follows the offset table";

  // A rest keys off at line 0 and after a sounding step, once; C is note 12 of the block below;
  // the last stored line carries bit 7.
  const std::vector<std::uint8_t> pattern = {
      0x00, 0x83, 0x0F, 0x00,  // line 0: key-off
      0x02, 0x83, 0x3C, 0x10,  // c4: block 3, note 12, instrument 1
      0x03, 0x83, 0x41, 0x10,  // c#4: block 4, note 1
      0x04, 0x83, 0x3B, 0x10,  // cb4 is b3: block 3, note 11
      0x06, 0x83, 0x0F, 0x00,  // rest after a held note
      0x08, 0x83, 0x7C, 0x10,  // c8: block 7, note 12, the highest
      0x89, 0x83, 0x01, 0x10,  // c#0: block 0, note 1, the lowest; last line
  };
  // In the third byte of a row the block is the high half and the note the low half: c4 is 3 * 16
  // + 12 = 0x3C and c#4 is 4 * 16 + 1 = 0x41. Comparing up to the end also catches stray bytes
  // after the last line.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 98, b.end()), pattern);
}

// `what` also becomes the test's name, so it must be unique in the table. `line` counts from 1,
// and `message` is a part of the expected text, not all of it.
struct BadScore {
  const char* what;
  std::string score;
  int line;
  const char* message;
};

std::string Score(const std::string& staff, const std::string& extra = "") {
  return "speed 2\n" + kInstrument + "voice 0 bass instrument 1\n" + extra +
         "order 0\n"
         "pattern 0 p\n" +
         staff;
}

// googletest finds this by argument type, so it has to stay in BadScore's namespace; otherwise a
// failure could print the struct as raw bytes.
void PrintTo(const BadScore& bad, std::ostream* out) {
  *out << bad.what;
}

class TunecErrors : public testing::TestWithParam<BadScore> {};

TEST_P(TunecErrors, ReportsTheFaultAndItsLine) {
  const BadScore& bad = GetParam();
  const tunec::CompileResult result = tunec::CompileScore(bad.score);
  ASSERT_FALSE(result.ok);
  // The message is printed with a wrong line because the compiler may have stopped at a different
  // fault.
  EXPECT_EQ(result.error.line, bad.line) << result.error.message;
  EXPECT_NE(result.error.message.find(bad.message), std::string::npos) << result.error.message;
}

// Line numbers in Score(): 1 speed, 2-5 instrument, 6 voice, [extra], then order, pattern, staff.
INSTANTIATE_TEST_SUITE_P(
    Table, TunecErrors,
    testing::Values(
        BadScore{"short bar", Score("  bass a1:15 |\n"), 9, "bar 1 of 'bass' has 15 steps, not 16"},
        BadScore{"short pattern", Score("  bass a1:16 |\n  bass a1:44\n"), 10,
                 "'bass' has 60 steps in pattern 0, not 64"},
        BadScore{"past line 63", Score("  bass a1:60 a1:8\n"), 9, "runs past line 63"},
        BadScore{"bad pitch", Score("  bass h4:64\n"), 9, "unknown step 'h4:64'"},
        BadScore{"below the chip", Score("  bass c0:64\n"), 9, "outside the chip's range"},
        BadScore{"above the chip", Score("  bass c#8:64\n"), 9, "outside the chip's range"},
        BadScore{"repeat without a bar", Score("  bass % a1:64\n"), 9, "'%' repeats a whole bar"},
        BadScore{"unknown voice", Score("  lead a1:64\n"), 9, "unknown voice 'lead'"},
        BadScore{"missing pattern", Score("  bass a1:64\n", "order 3\n"), 7,
                 "pattern 3 is not in the score"},
        BadScore{"jump beyond the list", Score("  bass a1:64\n", "order ->5\n"), 7,
                 "jump to entry 5 beyond the order list"},
        BadScore{"wrong size", Score("  bass a1:64\n", "size 100\n"), 7,
                 "the tune is 101 bytes, not 100 (1 too many)"},
        BadScore{"second voice on a channel",
                 Score("  bass a1:64\n", "voice 0 lead instrument 1\n"), 7,
                 "channel 0 already has a voice"},
        BadScore{"undefined instrument", Score("  bass a1:64\n", "voice 1 lead instrument 2\n"), 7,
                 "plays instrument 2, which is not defined"},
        BadScore{"unknown directive", "speed 2\ntempo 137\n", 2, "unknown directive 'tempo'"},
        BadScore{"level out of range", "speed 2\ninstrument 1 x\n  carrier level 64\n", 3,
                 "level 64 is outside 0..63"},
        BadScore{"incomplete instrument",
                 "speed 2\ninstrument 1 x\n  carrier mult 1\n  modulator mult 1\nvoice 0 b "
                 "instrument 1\n",
                 2, "needs a carrier, a modulator and a feedback line"},
        BadScore{"description not ASCII", "text \"caf\xc3\xa9\"\n", 1, "printable ASCII"}),
    [](const testing::TestParamInfo<BadScore>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have.
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// A score of `size` bytes once compiled: a small tune whose description makes up the rest.
std::string ScoreOfSize(int size) {
  const std::string base = Score("  bass a1:64\n", "text \"\"\n");
  const tunec::CompileResult small = tunec::CompileScore(base);
  EXPECT_TRUE(small.ok) << small.error.message;
  const int padding = size - static_cast<int>(small.bytes.size());
  return Score("  bass a1:64\n",
               "text \"" + std::string(static_cast<size_t>(padding), 'x') + "\"\n");
}

// The player reads at most 65,528 bytes of a tune file: one byte more was dropped from the end
// on playing, and a tune of 65,535 bytes read as no RAD tune at all. Up to the limit the tune
// is written, and the player reads all of it; past it the whole tune is the fault, on no line.
TEST(Tunec, ATuneLongerThanThePlayerReadsIsRefused) {
  const struct {
    int size;
    bool ok;
  } cases[] = {{65'527, true}, {65'528, true}, {65'529, false}, {65'535, false}, {65'536, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const tunec::CompileResult result = tunec::CompileScore(ScoreOfSize(c.size));
    if (c.ok) {
      ASSERT_TRUE(result.ok) << result.error.message;
      ASSERT_EQ(result.bytes.size(), static_cast<size_t>(c.size));
      EXPECT_EQ(player::TuneFileRange(c.size, 0, 0), c.size);
      EXPECT_EQ(player::WalkTune(result.bytes).status, player::WalkStatus::kOk);
    } else {
      ASSERT_FALSE(result.ok);
      EXPECT_EQ(result.error.line, 0);
      const std::string size = std::to_string(c.size);
      EXPECT_EQ(result.error.message, "the tune is " + size.substr(0, 2) + "," + size.substr(2) +
                                          " bytes, the player reads at most 65,528");
    }
  }
}

}  // namespace
