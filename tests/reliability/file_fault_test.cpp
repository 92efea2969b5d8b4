// PlayTuneFile with one step of the file access failing, while another tune read from a file
// plays: the result code, the previous tune stopped and its buffer freed, no block left behind,
// the file closed, the chip silenced.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "player/player.h"
#include "tests/reliability/memory_file_system.h"
#include "tests/reliability/reliability_tunes.h"

namespace reliability {
namespace {

using platform::IoStatus;

constexpr char kPlayingTune[] = "PLAYING.RAD";
constexpr char kTuneFile[] = "TUNE.RAD";

struct FaultCase {
  const char* name;
  FileStep step;
  IoStatus status;
  player::PlayResult expected;
  bool close_fails_too = false;  // the close on the failing path is not examined
};

class FileFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FileFaultTest, FailsWithItsCodeStopsThePreviousTuneAndLeavesNothingBehind) {
  const FaultCase& fault = GetParam();
  auto files = std::make_shared<MemoryFileSystem>();
  const Bytes tune = BusyTune();
  files->Add(kPlayingTune, tune);
  files->Add(kTuneFile, ExecutableWithTune(tune, 100));
  platform::MachineConfig config;
  config.files = files;
  platform::Machine machine(config);
  player::Player player(machine);

  machine.Run([&] {
    player.InstallPlayer();
    const uint32_t free_before = machine.MaxAvail();
    ASSERT_EQ(player.PlayTuneFile(kPlayingTune, 0, 0), player::kTunePlays);
    machine.Delay(100);  // a few ticks at 50 Hz: notes are keyed on
    ASSERT_TRUE(player.TunePlaying());
    ASSERT_LT(machine.MaxAvail(), free_before);
    ASSERT_NE(machine.OplRegister(0xB0) & 0x20, 0);
    const int opens_before = files->opens();

    files->FailAt(fault.step, fault.status);
    files->FailCloseToo(fault.close_fails_too);
    EXPECT_EQ(player.PlayTuneFile(kTuneFile, 100, 0), fault.expected);

    EXPECT_FALSE(player.TunePlaying());
    EXPECT_FALSE(player.Control().TuneOwned);
    EXPECT_EQ(machine.MaxAvail(), free_before) << "a heap block stayed allocated";
    EXPECT_EQ(files->open_now(), 0) << "the file stayed open";
    EXPECT_EQ(files->opens() - opens_before, fault.step == FileStep::kOpen ? 0 : 1);
    for (uint8_t channel = 0; channel < 9; ++channel) {
      EXPECT_EQ(machine.OplRegister(0xB0 + channel) & 0x20, 0) << "channel " << int(channel);
    }
    // The player is still usable: the same file plays once the fault is gone.
    files->FailAt(FileStep::kNone);
    files->FailCloseToo(false);
    EXPECT_EQ(player.PlayTuneFile(kTuneFile, 100, 0), player::kTunePlays);
  });
  EXPECT_EQ(files->open_now(), 0);
  EXPECT_EQ(machine.PitDivisor(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, FileFaultTest,
    ::testing::Values(
        FaultCase{"OpenNotFound", FileStep::kOpen, IoStatus::kFileNotFound, player::kFileNotOpened},
        FaultCase{"OpenAccessDenied", FileStep::kOpen, IoStatus::kAccessDenied,
                  player::kFileNotOpened},
        FaultCase{"OpenTooManyFiles", FileStep::kOpen, IoStatus::kTooManyOpenFiles,
                  player::kFileNotOpened},
        FaultCase{"Size", FileStep::kSize, IoStatus::kDiskReadError, player::kBadByteRange},
        FaultCase{"Seek", FileStep::kSeek, IoStatus::kDiskReadError, player::kBadByteRange},
        FaultCase{"ReadError", FileStep::kRead, IoStatus::kDiskReadError, player::kBadByteRange},
        FaultCase{"ShortRead", FileStep::kRead, IoStatus::kOk, player::kBadByteRange},
        FaultCase{"CloseAfterCompleteRead", FileStep::kClose, IoStatus::kInvalidHandle,
                  player::kBadByteRange},
        FaultCase{"SizeThenClose", FileStep::kSize, IoStatus::kDiskReadError, player::kBadByteRange,
                  true},
        FaultCase{"SeekThenClose", FileStep::kSeek, IoStatus::kDiskReadError, player::kBadByteRange,
                  true},
        FaultCase{"ReadThenClose", FileStep::kRead, IoStatus::kDiskReadError, player::kBadByteRange,
                  true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Byte ranges and sizes that do not fit, and a heap too small for the tune: the same clean-up.
constexpr int32_t kTrueSize = INT32_MIN;

struct RangeCase {
  const char* name;
  int32_t reported_size;  // what the file system says the file holds, or kTrueSize
  int32_t offset;
  int32_t size;
  bool squeeze_heap;  // leave less free than the tune needs
  player::PlayResult expected;
  bool close_fails_too = false;  // not examined on these paths: the code stays
};

class RangeFaultTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeFaultTest, RefusesTheRangeAndLeavesNothingBehind) {
  const RangeCase& range = GetParam();
  auto files = std::make_shared<MemoryFileSystem>();
  const Bytes tune = BusyTune();
  files->Add(kPlayingTune, tune);
  files->Add(kTuneFile, tune);
  platform::MachineConfig config;
  config.files = files;
  config.heap_size = 60'000;
  platform::Machine machine(config);
  player::Player player(machine);

  machine.Run([&] {
    player.InstallPlayer();
    ASSERT_EQ(player.PlayTuneFile(kPlayingTune, 0, static_cast<int32_t>(tune.size())),
              player::kTunePlays);
    uint32_t reserve = 0;
    uint8_t* reserved = nullptr;
    if (range.squeeze_heap) {
      player.StopTune();
      // All but the tune's rounded size less one granule: 1..8 bytes too few.
      reserve = machine.MaxAvail() - (static_cast<uint32_t>(tune.size() + 7) / 8 * 8 - 8);
      reserved = machine.GetMem(reserve);
    }
    if (range.reported_size != kTrueSize) files->ReportSize(range.reported_size);
    files->FailCloseToo(range.close_fails_too);
    const uint32_t free_before = machine.MaxAvail();

    EXPECT_EQ(player.PlayTuneFile(kTuneFile, range.offset, range.size), range.expected);

    EXPECT_FALSE(player.TunePlaying());
    EXPECT_EQ(files->open_now(), 0);
    // The playing tune's buffer is freed as well: everything the test did not take is free.
    EXPECT_EQ(machine.MaxAvail(), reserved ? free_before : 60'000u);
    if (reserved) machine.FreeMem(reserved, reserve);
    EXPECT_EQ(machine.MaxAvail(), 60'000u);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeFaultTest,
    ::testing::Values(
        // The file says it is longer than it is: the read comes up short.
        RangeCase{"SizeLargerThanTheFile", 60'000, 0, 0, false, player::kBadByteRange},
        RangeCase{"EmptyFile", 0, 0, 0, false, player::kBadByteRange},
        RangeCase{"NegativeFileSize", -7, 0, 0, false, player::kBadByteRange},
        RangeCase{"NegativeSize", kTrueSize, 0, -5, false, player::kBadByteRange},
        RangeCase{"OffsetAtTheEnd", kTrueSize, 10'000, 0, false, player::kBadByteRange},
        RangeCase{"OffsetFarBeyondTheEnd", kTrueSize, 0x7FFF'FFF0, 0, false, player::kBadByteRange},
        RangeCase{"OffsetPlusSizeOverflows", 0x7FFF'FFFF, 0x7FFF'FFF0, 0x100, false,
                  player::kBadByteRange},
        RangeCase{"SizeAboveTheLargestBlock", 0x7FFF'FFFF, 0, 65'529, false, player::kBadByteRange},
        RangeCase{"HeapTooSmall", kTrueSize, 0, 0, true, player::kNotEnoughMemory},
        RangeCase{"HeapTooSmallThenClose", kTrueSize, 0, 0, true, player::kNotEnoughMemory, true},
        RangeCase{"OffsetAtTheEndThenClose", kTrueSize, 10'000, 0, false, player::kBadByteRange,
                  true}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
