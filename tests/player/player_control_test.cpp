// Player control: the result codes, the states they leave, the timer mode, the exit hook, and
// main-line chip writes that a tick never splits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "host/host_file_system.h"
#include "host/host_machine.h"
#include "tests/player/player_rig.h"
#include "tests/support/scratch_dir_test.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;

platform::MachineConfig NoChip() {
  platform::MachineConfig config;
  config.has_opl2 = false;
  return config;
}

const Bytes kFastTune =
    TuneBuilder().Flags(0x01).Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1)})).Build();
const Bytes kSlowTune = TuneBuilder().Flags(0x42).Build();

// --- PlayTune --------------------------------------------------------------------------------

TEST(PlayTune, ResultCodes) {
  Bytes bad_signature = kSlowTune;
  bad_signature[3] = 0x21;
  Bytes bad_version = kSlowTune;
  bad_version[16] = 0x11;
  const Bytes cut_short(kSlowTune.begin(), kSlowTune.end() - 1);  // the pattern table's last byte
  struct Case {
    const char* name;
    bool chip;
    int install;  // 0 never, 1 installed, 2 installed and removed again by the exit hook
    const Bytes* tune;
    player::PlayResult result;
  } cases[] = {
      {"no chip, not installed", false, 0, &kSlowTune, player::kNoOplChip},
      {"no chip", false, 1, &kSlowTune, player::kNoOplChip},
      // Before InstallPlayer no detection has run: the chip test comes first and gives 1.
      {"chip, not installed", true, 0, &kSlowTune, player::kNoOplChip},
      {"chip, removed by the exit hook", true, 2, &kSlowTune, player::kNotInstalled},
      {"signature", true, 1, &bad_signature, player::kNotRadTune},
      {"version", true, 1, &bad_version, player::kWrongVersion},
      {"cut short", true, 1, &cut_short, player::kNotRadTune},
      {"plays", true, 1, &kSlowTune, player::kTunePlays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig(c.chip ? platform::MachineConfig{} : NoChip());
    rig.Run([&] {
      if (c.install) rig.player.InstallPlayer();
      if (c.install == 2) rig.ExitHook();
      EXPECT_EQ(rig.player.PlayTune(*c.tune), c.result);
      EXPECT_EQ(rig.player.TunePlaying(), c.result == player::kTunePlays);
    });
  }
}

// 3 and 4: the tune that played is stopped, the chip reset and the three start registers
// written; the timer mode stays. 1 and 2 change nothing. A tune cut short is refused before
// anything but the stop and the three writes.
TEST(PlayTune, RefusedTunesAndTheStateTheyLeave) {
  Bytes bad_version = kSlowTune;
  bad_version[16] = 0x11;
  Bytes cut_short(kSlowTune.begin(), kSlowTune.begin() + 40);
  PlayerRig rig;
  rig.Run([&] {
    rig.player.InstallPlayer();
    ASSERT_EQ(rig.player.PlayTune(kFastTune), player::kTunePlays);
    for (const Bytes* tune : {&bad_version, &cut_short}) {
      ASSERT_EQ(rig.player.PlayTune(kFastTune), player::kTunePlays);
      const auto table = rig.player.Replay().InstrumentTable;
      const auto writes = rig.WritesOf([&] { rig.player.PlayTune(*tune); });
      EXPECT_FALSE(rig.player.TunePlaying());
      ASSERT_EQ(writes.size(), 214u + 3);
      EXPECT_EQ(std::vector(writes.end() - 3, writes.end()),
                (std::vector<RegWrite>{{0x01, 0x20}, {0x08, 0x00}, {0xBD, 0x00}}));
      EXPECT_EQ(rig.machine.PitDivisor(), 23'861);  // the slow flag was not acted on
      EXPECT_TRUE(rig.player.Timer().TuneWantsFastTimer);
      EXPECT_EQ(rig.player.Replay().InstrumentTable, table);
    }
  });

  PlayerRig no_chip(NoChip());
  no_chip.Run([&] {
    no_chip.player.InstallPlayer();
    EXPECT_EQ(no_chip.player.PlayTune(kFastTune), player::kNoOplChip);
    EXPECT_EQ(no_chip.machine.PitDivisor(), 0);
  });
}

TEST(PlayTune, InstrumentTableBelongsToTheTuneThatStarts) {
  TuneBuilder nine;
  for (uint8_t n = 1; n <= 9; ++n) nine.Instrument(n, CountingRecord(n));
  const Bytes first = nine.Build();
  const Bytes second = TuneBuilder().Instrument(3, CountingRecord(0x30)).Build();
  PlayerRig rig;
  rig.Run([&] {
    rig.player.InstallPlayer();
    ASSERT_EQ(rig.player.PlayTune(first), player::kTunePlays);
    ASSERT_EQ(rig.player.PlayTune(second), player::kTunePlays);
    const auto& table = rig.player.Replay().InstrumentTable;
    for (int n = 1; n <= 31; ++n) EXPECT_EQ(table[n - 1] != 0, n == 3) << n;
  });
}

TEST(PlayTune, TimerModeAcrossTunes) {
  PlayerRig rig;
  int pit_programmings = 0;
  rig.machine.OnPortWrite(
      [&](uint16_t port, uint8_t, platform::EmuTime) { pit_programmings += port == 0x43; });
  rig.Run([&] {
    rig.player.KeepFastTimer = true;  // lost: InstallPlayer clears it
    rig.player.InstallPlayer();
    EXPECT_FALSE(rig.player.KeepFastTimer);
    ASSERT_EQ(rig.player.PlayTune(kFastTune), player::kTunePlays);
    ASSERT_EQ(rig.player.PlayTune(kFastTune), player::kTunePlays);
    EXPECT_EQ(pit_programmings, 1);  // two 50 Hz tunes program the timer once
    rig.player.StopTune();
    EXPECT_EQ(rig.machine.PitDivisor(), 23'861);  // a stop leaves 50 Hz
    ASSERT_EQ(rig.player.PlayTune(kSlowTune), player::kTunePlays);
    EXPECT_EQ(pit_programmings, 2);
    EXPECT_EQ(rig.machine.PitDivisor(), 0);  // back to the default rate

    ASSERT_EQ(rig.player.PlayTune(kFastTune), player::kTunePlays);
    rig.player.KeepFastTimer = true;
    rig.player.InstallPlayer();  // a second install does nothing: no detection, setting kept
    EXPECT_TRUE(rig.player.KeepFastTimer);
    ASSERT_EQ(rig.player.PlayTune(kSlowTune), player::kTunePlays);
    EXPECT_EQ(rig.machine.PitDivisor(), 23'861);  // KeepFastTimer: the timer stays at 50 Hz
    EXPECT_EQ(pit_programmings, 3);
  });
  EXPECT_EQ(pit_programmings, 4);  // the exit hook restores the default rate
  EXPECT_EQ(rig.machine.PitDivisor(), 0);
}

TEST(InstallPlayer, SecondCallDetectsNothing) {
  PlayerRig rig;
  rig.Run([&] {
    rig.player.InstallPlayer();
    EXPECT_TRUE(rig.WritesOf([&] { rig.player.InstallPlayer(); }).empty());
  });
}

// --- The exit hook ---------------------------------------------------------------------------

TEST(PlayerExitHook, SilencesTheChipAndGivesTheTimerAndTheChainBack) {
  struct Case {
    const char* name;
    const Bytes* tune;  // null: no tune ever played
    int pit_writes_at_exit;
  } cases[] = {
      {"no tune", nullptr, 0}, {"slow tune", &kSlowTune, 0}, {"50 Hz tune", &kFastTune, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    int pit_writes = 0;
    bool earlier_exit_ran = false;
    bool main_ended = false;
    rig.machine.OnPortWrite([&](uint16_t port, uint8_t, platform::EmuTime) {
      if (main_ended) pit_writes += port == 0x43;
    });
    platform::CodeAddress bios_vector, earlier;
    size_t writes_in_main = 0;
    const int code = rig.Run([&] {
      auto v = rig.machine.Memory(0, 0x20, 4);
      bios_vector = {static_cast<uint16_t>(v[0] | v[1] << 8),
                     static_cast<uint16_t>(v[2] | v[3] << 8)};
      earlier = rig.machine.RegisterRoutine([&] { earlier_exit_ran = true; });
      rig.machine.SetExitProc(earlier);
      rig.player.InstallPlayer();
      EXPECT_EQ(rig.machine.ExitProc(), rig.player.ExitHookAddress());
      if (c.tune) {
        ASSERT_EQ(rig.player.PlayTune(*c.tune), player::kTunePlays);
      }
      writes_in_main = rig.writes.size();
      main_ended = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(earlier_exit_ran);  // the chain went on with the procedure that headed it
    EXPECT_FALSE(rig.player.Control().PlayerInstalled);
    EXPECT_FALSE(rig.player.TunePlaying());
    auto v = rig.machine.Memory(0, 0x20, 4);
    EXPECT_EQ((platform::CodeAddress{static_cast<uint16_t>(v[0] | v[1] << 8),
                                     static_cast<uint16_t>(v[2] | v[3] << 8)}),
              bios_vector);
    EXPECT_EQ(rig.machine.PitDivisor(), 0);
    EXPECT_EQ(pit_writes, c.pit_writes_at_exit);
    const auto at_exit = rig.Since(writes_in_main);
    ASSERT_GE(at_exit.size(), 214u);  // a tick may still have come before the hook
    EXPECT_EQ(at_exit.back(), (RegWrite{0xF5, 0x00}));
  }
}

// --- PlayTuneFile ----------------------------------------------------------------------------

// A FileSystem over the host's files that remembers each open's mode, counts the files left
// open, and can make one step fail.
class WatchedFileSystem final : public platform::FileSystem {
 public:
  enum class Fail { kNone, kSize, kSeek, kRead, kClose };
  Fail fail = Fail::kNone;
  std::vector<platform::FileMode> modes;
  int open_files = 0;

  platform::IoStatus Open(std::string_view path, platform::FileMode mode,
                          platform::FileHandle* handle) override {
    modes.push_back(mode);
    const auto status = host_.Open(path, mode, handle);
    open_files += status == platform::IoStatus::kOk;
    return status;
  }
  platform::IoStatus Size(platform::FileHandle h, int64_t* size) override {
    return fail == Fail::kSize ? platform::IoStatus::kDiskReadError : host_.Size(h, size);
  }
  platform::IoStatus Seek(platform::FileHandle h, int64_t position) override {
    return fail == Fail::kSeek ? platform::IoStatus::kDiskReadError : host_.Seek(h, position);
  }
  platform::IoStatus Read(platform::FileHandle h, std::span<uint8_t> buffer) override {
    return fail == Fail::kRead ? platform::IoStatus::kDiskReadError : host_.Read(h, buffer);
  }
  platform::IoStatus Close(platform::FileHandle h) override {
    const auto status = host_.Close(h);
    open_files -= status == platform::IoStatus::kOk;
    return fail == Fail::kClose ? platform::IoStatus::kDiskReadError : status;
  }

 private:
  host::HostFileSystem host_;
};

class PlayTuneFileTest : public test_support::ScratchDirTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_ / "read_only.rad", fs::perms::owner_all, ec);
    ScratchDirTest::TearDown();
  }
  // The tune at `offset` in a file of `total` bytes, the rest zeros.
  std::string WriteEmbedded(const std::string& name, const Bytes& tune, size_t offset,
                            size_t total) {
    Bytes file(total, 0);
    std::copy(tune.begin(), tune.end(), file.begin() + offset);
    return Write(name, file);
  }
};

struct FileCase {
  const char* name;
  int32_t offset;
  int32_t size;
  player::PlayResult result;
  uint16_t buffer_size;  // TuneBufferSize when the tune plays
};

TEST_F(PlayTuneFileTest, ByteRangeRules) {
  const std::string small = WriteEmbedded("small.rad", kSlowTune, 100, 1'000);
  const std::string big = WriteEmbedded("big.rad", kSlowTune, 10, 70'000);
  const FileCase small_cases[] = {
      {"offset at the end, size 0", 1'000, 0, player::kBadByteRange, 0},
      {"offset beyond the end, size 0", 1'500, 0, player::kBadByteRange, 0},
      {"to the end", 100, 0, player::kTunePlays, 900},
      {"explicit size, ends at the end", 100, 900, player::kTunePlays, 900},
      {"explicit size, one byte past the end", 100, 901, player::kBadByteRange, 0},
      {"explicit size, the tune alone", 100, static_cast<int32_t>(kSlowTune.size()),
       player::kTunePlays, static_cast<uint16_t>(kSlowTune.size())},
      {"explicit size, tune cut short", 100, 50, player::kNotRadTune, 0},
      {"negative size", 100, -5, player::kBadByteRange, 0},
      {"range not at the tune", 0, 0, player::kNotRadTune, 0},
      {"size above the largest block", 100, 65'529, player::kBadByteRange, 0},
  };
  const FileCase big_cases[] = {
      {"size 0 on a long file: 65,528", 10, 0, player::kTunePlays, 65'528},
      {"exactly 65,528 remaining", 70'000 - 65'528, 0, player::kNotRadTune, 0},
      {"65,527 remaining", 70'000 - 65'527, 0, player::kNotRadTune, 0},
  };
  auto run = [&](const std::string& path, const FileCase& c) {
    SCOPED_TRACE(c.name);
    auto files = std::make_shared<WatchedFileSystem>();
    platform::MachineConfig config;
    config.files = files;
    PlayerRig rig(config);
    rig.Run([&] {
      rig.player.InstallPlayer();
      const uint32_t free_before = rig.machine.MaxAvail();
      EXPECT_EQ(rig.player.PlayTuneFile(path, c.offset, c.size), c.result);
      EXPECT_EQ(files->open_files, 0);
      EXPECT_EQ(files->modes, std::vector<platform::FileMode>{platform::FileMode::kReadOnly});
      if (c.result == player::kTunePlays) {
        EXPECT_TRUE(rig.player.Control().TuneOwned);
        EXPECT_EQ(rig.player.Control().TuneBufferSize, c.buffer_size);
        EXPECT_EQ(rig.player.Replay().TuneBase.size(), c.buffer_size);
        rig.player.StopTune();
      }
      EXPECT_EQ(rig.machine.MaxAvail(), free_before);  // no block stays allocated
    });
  };
  for (const FileCase& c : small_cases) run(small, c);
  for (const FileCase& c : big_cases) run(big, c);
}

// The rule on its own, as tuneplay uses it: the exact byte counts, also those that the runs
// above can see only as a result code, and sums that would overflow 32 bits.
TEST(TuneFileRange, BytesToReadOrBadRange) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    int64_t file_size;
    int32_t offset;
    int32_t size;
    std::optional<uint16_t> bytes;  // empty: bad byte range
  } cases[] = {
      {1'000, 100, 0, 900},
      {1'000, 100, 900, 900},
      {1'000, 100, 901, {}},
      {1'000, 1'000, 0, {}},
      {1'000, 1'500, 0, {}},
      {1'000, 100, -5, {}},
      {1'000, 100, 65'529, {}},
      {70'000, 10, 0, 65'528},
      {70'000, 70'000 - 65'528, 0, 65'528},
      {70'000, 70'000 - 65'527, 0, 65'527},
      {kMax, kMax - 10, 0, 10},
      {kMax, kMax, 65'528, {}},
      {5'000'000'000, 0, 0, 65'528},  // a host file past 2 GiB
      // Its ranges must end within the signed 32-bit file positions: the last that does.
      {5'000'000'000, kMax - 65'527, 0, 65'528},
      {5'000'000'000, kMax - 65'527, 65'528, 65'528},
      {5'000'000'000, kMax - 65'526, 0, {}},
      {5'000'000'000, kMax - 9, 10, 10},
      {5'000'000'000, kMax - 9, 11, {}},
      {5'000'000'000, 2'147'480'000, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file_size << " " << c.offset << " " << c.size);
    EXPECT_EQ(player::TuneFileRange(c.file_size, c.offset, c.size), c.bytes);
  }
}

TEST_F(PlayTuneFileTest, CodesAndFailures) {
  const std::string tune = Write("tune.rad", kSlowTune);
  const std::string empty = Write("empty.rad", {});
  const std::string read_only = Write("read_only.rad", kSlowTune);
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read);
  struct Case {
    const char* name;
    std::string path;
    bool chip = true;
    bool install = true;
    WatchedFileSystem::Fail fail = WatchedFileSystem::Fail::kNone;
    uint32_t heap = 400'000;
    player::PlayResult result;
  } cases[] = {
      {"not installed: the file is not opened",
       tune,
       true,
       false,
       {},
       400'000,
       player::kNotInstalled},
      {"missing file",
       (dir_ / "missing.rad").string(),
       true,
       true,
       {},
       400'000,
       player::kFileNotOpened},
      {"folder", dir_.string(), true, true, {}, 400'000, player::kFileNotOpened},
      {"empty file", empty, true, true, {}, 400'000, player::kBadByteRange},
      {"read-only file plays", read_only, true, true, {}, 400'000, player::kTunePlays},
      {"no chip: read, then 1", tune, false, true, {}, 400'000, player::kNoOplChip},
      {"size fails", tune, true, true, WatchedFileSystem::Fail::kSize, 400'000,
       player::kBadByteRange},
      {"seek fails", tune, true, true, WatchedFileSystem::Fail::kSeek, 400'000,
       player::kBadByteRange},
      {"read fails", tune, true, true, WatchedFileSystem::Fail::kRead, 400'000,
       player::kBadByteRange},
      {"close fails", tune, true, true, WatchedFileSystem::Fail::kClose, 400'000,
       player::kBadByteRange},
      {"small heap",
       tune,
       true,
       true,
       {},
       static_cast<uint32_t>(kSlowTune.size() / 2),
       player::kNotEnoughMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto files = std::make_shared<WatchedFileSystem>();
    files->fail = c.fail;
    platform::MachineConfig config;
    config.files = files;
    config.has_opl2 = c.chip;
    config.heap_size = c.heap;
    PlayerRig rig(config);
    rig.Run([&] {
      if (c.install) rig.player.InstallPlayer();
      const uint32_t free_before = rig.machine.MaxAvail();
      EXPECT_EQ(rig.player.PlayTuneFile(c.path, 0, 0), c.result);
      EXPECT_EQ(rig.player.TunePlaying(), c.result == player::kTunePlays);
      EXPECT_EQ(rig.player.Control().TuneOwned, c.result == player::kTunePlays);
      if (c.result == player::kTunePlays) {
        rig.player.StopTune();
        EXPECT_FALSE(rig.player.Control().TuneOwned);
      }
      EXPECT_EQ(rig.machine.MaxAvail(), free_before);
    });
    EXPECT_EQ(files->open_files, 0);
    EXPECT_EQ(files->modes.size(), c.install ? 1u : 0u);
  }
}

// PlayTuneFile before InstallPlayer: 2, and the tune that plays plays on (also after a 2 from
// PlayTune); every other failure has stopped it.
TEST_F(PlayTuneFileTest, WhatAFailureLeavesPlaying) {
  const std::string missing = (dir_ / "missing.rad").string();
  PlayerRig rig(host::OnThisHost());
  rig.Run([&] {
    rig.player.InstallPlayer();
    const std::string tune = Write("tune.rad", kFastTune);
    ASSERT_EQ(rig.player.PlayTuneFile(tune, 0, 0), player::kTunePlays);
    EXPECT_TRUE(rig.player.Control().TuneOwned);
    ASSERT_EQ(rig.player.PlayTuneFile(missing, 0, 0), player::kFileNotOpened);
    EXPECT_FALSE(rig.player.TunePlaying());
    EXPECT_FALSE(rig.player.Control().TuneOwned);  // the owned buffer was freed
  });
  PlayerRig uninstalled;
  uninstalled.Run(
      [&] { EXPECT_EQ(uninstalled.player.PlayTuneFile(missing, 0, 0), player::kNotInstalled); });
}

// --- Interrupt discipline --------------------------------------------------------------------

// A fade writes the chip from every tick, also while no tune plays. With an interrupt raised at
// every safe point, the main line's reset and start writes must still reach the chip as whole
// index-value pairs: no tick's index may land between a main-line index and its value.
TEST(PlayerControl, MainLineWritesAreNeverSplitByATick) {
  PlayerRig rig;
  bool storm = false;
  rig.machine.OnSafePoint([&] {
    if (storm) rig.machine.RaiseIrq0();
  });
  int index_writes = 0;
  int value_writes = 0;
  bool split = false;
  rig.machine.OnPortWrite([&](uint16_t port, uint8_t, platform::EmuTime) {
    if (port == 0x388) {
      if (index_writes != value_writes) split = true;
      ++index_writes;
    } else if (port == 0x389) {
      ++value_writes;
    }
  });
  rig.Run([&] {
    rig.player.InstallPlayer();
    rig.player.FadeTarget = 0;
    rig.player.FadeSpeed = 1;  // from 64 down by 1/256 a tick: runs for the whole test
    storm = true;
    const uint64_t ticks_before = rig.player.TicksBegun();
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(rig.player.PlayTune(kSlowTune), player::kTunePlays);
      rig.player.StopTune();
    }
    storm = false;
    EXPECT_GT(rig.player.TicksBegun() - ticks_before, 100u);  // the ticks did come in between
    EXPECT_NE(rig.player.FadeSpeed, 0);
  });
  EXPECT_FALSE(split);
  EXPECT_EQ(index_writes, value_writes);
}

}  // namespace
}  // namespace player_test
