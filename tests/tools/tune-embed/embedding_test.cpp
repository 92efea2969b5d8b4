// The tune behind the intro's program image: the built executable's layout, the embedding step
// on copies of it, and the player reading the tune from the file at the executable's own offset.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_machine.h"
#include "platform/machine.h"
#include "player/player.h"
#include "tests/support/scratch_dir_test.h"
#include "tools/tune-embed/tune_embedding.h"

namespace {

namespace fs = std::filesystem;
using tune_embedding::EmbeddedTune;

// Checks a file layout of program image, tune, one mark byte and a 128-byte record, first on the
// built executables and then on scratch copies that get embedded again, damaged or cut. The built
// files are only read; whatever changes a file works on a copy. ReadEmbedded supplies the offset,
// tune and record that the checks compare, and the last test hands the same offset to the player
// on an emulated machine. A failed read in Bytes marks the test as failed but does not stop it.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(tune_embedding::ReadFile(path, bytes, error)) << error;
  return bytes;
}

// Truncating matters when a file is rewritten: old bytes beyond a shorter vector would otherwise
// remain.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Record fields have a fixed width and no terminating zero, so the width is passed in and the
// padding spaces stay in the result. `at + width` must lie within the record.
std::string Field(const EmbeddedTune& embedded, size_t at, size_t width) {
  return std::string(reinterpret_cast<const char*>(&embedded.sauce[at]), width);
}

class EmbeddingTest : public test_support::ScratchDirTest {};

TEST_F(EmbeddingTest, EachBuiltExecutableCarriesTheTuneBehindItsOwnImage) {
  std::vector<uint32_t> offsets;
  for (const char* executable : {KYRN_INTRO_EXECUTABLE, KYRN_INTRO_CAPTURE_EXECUTABLE}) {
    SCOPED_TRACE(executable);
    EmbeddedTune embedded;
    std::string error;
    ASSERT_TRUE(tune_embedding::ReadEmbedded(executable, embedded, error)) << error;
    EXPECT_EQ(embedded.offset, embedded.image_size) << "EmbeddedTuneOffset is the image's size";
    EXPECT_EQ(embedded.tune, Bytes(KYRN_TUNE_FILE));
    offsets.push_back(embedded.offset);

    EXPECT_EQ(Field(embedded, 0, 7), "SAUCE00");
    // Text is padded with spaces to the field's width: 15 characters and 20 spaces fill the 35.
    EXPECT_EQ(Field(embedded, 7, 35), "KyRN '96 Loader" + std::string(20, ' '));
    EXPECT_EQ(Field(embedded, 42, 20), "Velkoran" + std::string(12, ' '));
    EXPECT_EQ(Field(embedded, 62, 20), "KyRN" + std::string(16, ' '));
    const std::string date = Field(embedded, 82, 8);
    // The date varies with the build, so only its digits are checked.
    EXPECT_EQ(date.find_first_not_of("0123456789"), std::string::npos) << date;
    uint32_t size = 0;
    // Copied because offset 90 need not be aligned for a 32-bit read. The bytes are taken in host
    // order, which matches the record's low-byte-first order on a little-endian host.
    std::memcpy(&size, &embedded.sauce[90], 4);
    EXPECT_EQ(size, embedded.offset + embedded.tune.size()) << "the file without mark and record";
    EXPECT_EQ(embedded.sauce[94], tune_embedding::kSauceDataTypeExecutable);
    // The recorded size leaves out the mark and the record, 1 + 128 bytes, which the file on disk
    // includes.
    EXPECT_EQ(fs::file_size(executable), size + 129u);
  }
  // Both entries exist here, because a failed ASSERT in the loop would have left the test.
  EXPECT_NE(offsets[0], offsets[1]) << "two images, two offsets";
}

TEST_F(EmbeddingTest, EmbeddingAgainReplacesWhatLiesBehindTheImage) {
  const fs::path copy = dir_ / "intro";
  fs::copy_file(KYRN_INTRO_EXECUTABLE, copy);
  const std::vector<uint8_t> original = Bytes(copy);
  const std::vector<uint8_t> other_tune = {'R', 'A', 'D', ' ', 1, 2, 3};
  std::string error;
  ASSERT_TRUE(tune_embedding::Embed(copy, other_tune, {"T", "A", "G", "20260101"}, error)) << error;
  EmbeddedTune embedded;
  ASSERT_TRUE(tune_embedding::ReadEmbedded(copy, embedded, error)) << error;
  EXPECT_EQ(embedded.tune, other_tune);
  // The old tune is gone and not merely followed by the new one: only 7 tune bytes and the 129
  // behind them lie after the image.
  EXPECT_EQ(fs::file_size(copy), embedded.image_size + other_tune.size() + 129);
  EXPECT_TRUE((fs::status(copy).permissions() & fs::perms::owner_exec) != fs::perms::none);

  // And back: the same bytes as the build made.
  const std::string build_date(reinterpret_cast<const char*>(&original[original.size() - 128 + 82]),
                               8);
  ASSERT_TRUE(tune_embedding::Embed(copy, Bytes(KYRN_TUNE_FILE),
                                    {"KyRN '96 Loader", "Velkoran", "KyRN", build_date}, error))
      << error;
  EXPECT_EQ(Bytes(copy), original);
}

TEST_F(EmbeddingTest, RefusesFilesThatAreNotItsOwn) {
  std::string error;
  const fs::path text = dir_ / "text";
  WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
  EXPECT_FALSE(tune_embedding::Embed(text, {}, {}, error));
  EXPECT_EQ(error, "not an ELF file");

  // An ELF whose EmbeddedTuneOffset holds something else than the marker or the image size.
  const fs::path copy = dir_ / "intro";
  fs::copy_file(KYRN_INTRO_EXECUTABLE, copy);
  std::vector<uint8_t> bytes = Bytes(copy);
  const auto at = tune_embedding::ElfSymbolFileOffset(bytes, tune_embedding::kOffsetSymbol, error);
  ASSERT_TRUE(at.has_value()) << error;
  // Flipping bits with a nonzero mask changes the byte whatever it held.
  bytes[*at] ^= 0x55;
  WriteBytes(copy, bytes);
  EXPECT_FALSE(tune_embedding::Embed(copy, {}, {}, error));
  EXPECT_EQ(Bytes(copy), bytes) << "a refused file stays as it was";

  EXPECT_FALSE(tune_embedding::Embed((dir_ / "missing").string(), {}, {}, error));
}

// The player, given the executable's path and its EmbeddedTuneOffset as the intro's start-up
// gives them, finds the tune and plays it; the same executable with nothing behind its image
// plays nothing (result 6).
TEST_F(EmbeddingTest, ThePlayerPlaysTheTuneFromTheExecutableAndNothingFromABareImage) {
  EmbeddedTune embedded;
  std::string error;
  ASSERT_TRUE(tune_embedding::ReadEmbedded(KYRN_INTRO_EXECUTABLE, embedded, error)) << error;

  struct Run {
    player::PlayResult result;
    size_t writes_after_start;
  };
  auto run = [&](const std::string& path) {
    platform::Machine machine(host::OnThisHost());
    size_t writes = 0;
    bool started = false;
    // The counter stays at zero until `started` is set, which keeps the chip writes of installing
    // the player out of the result.
    machine.OnOplWrite([&](uint8_t, uint8_t, platform::EmuTime) { writes += started ? 1 : 0; });
    Run outcome{};
    player::Player music(machine);  // outlives the run: its exit hook runs after main
    machine.Run([&] {
      music.InstallPlayer();
      started = true;
      writes = 0;
      outcome.result = music.PlayTuneFile(path, static_cast<int32_t>(embedded.offset), 0);
      machine.Delay(2'000);  // two seconds of timer ticks
      // Taken before StopTune so that writes made while silencing the chip do not count as music.
      outcome.writes_after_start = writes;
      music.StopTune();
    });
    return outcome;
  };

  const Run with_tune = run(KYRN_INTRO_EXECUTABLE);
  EXPECT_EQ(with_tune.result, player::kTunePlays);
  EXPECT_GT(with_tune.writes_after_start, 100u);

  const fs::path bare = dir_ / "bare";
  fs::copy_file(KYRN_INTRO_EXECUTABLE, bare);
  // Cut exactly where the tune began: the offset given to the player is now the file's length,
  // with no bytes after it.
  fs::resize_file(bare, embedded.offset);
  const Run without = run(bare.string());
  EXPECT_EQ(without.result, player::PlayResult{6}) << "bad byte range";
}

}  // namespace
