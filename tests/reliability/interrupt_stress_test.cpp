// The timer interrupt at every safe point: long seeded random sequences of player calls while
// IRQ 0 is raised again at each safe point, so a tick comes between any two steps of the main
// line that leave interrupts enabled; one PlayTuneFile in three meets a failing file step.
// Watched: no main-line chip write split by a tick's write (between a main-line index write and
// its value write no write from a handler), exactly one end-of-interrupt per delivered interrupt,
// no tune started from a failing file, and, in the sanitizer build, no read of freed memory
// (every heap block is a host allocation of its own, so AddressSanitizer sees a read after
// FreeMem).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "player/player.h"
#include "tests/reliability/memory_file_system.h"
#include "tests/reliability/reliability_tunes.h"

namespace reliability {
namespace {

constexpr uint16_t kOplIndexPort = 0x388;
constexpr uint16_t kOplDataPort = 0x389;
constexpr uint16_t kPicCommandPort = 0x20;

// What the port-write observer saw.
struct BusWatch {
  uint64_t main_line_writes = 0;     // register writes made by the main line
  uint64_t handler_writes = 0;       // register writes made inside the interrupt
  uint64_t split_writes = 0;         // main-line writes with a handler's write inside them
  uint64_t eoi_beyond_delivery = 0;  // EOIs that found no delivered interrupt to acknowledge
  bool main_index_pending = false;
};

// The tunes of one run: some play, some are refused, some are cut short.
std::vector<Bytes> MemoryTunes() {
  Bytes cut_short = BusyTune();
  cut_short.erase(cut_short.begin() + 60,
                  cut_short.end());  // the order list and pattern table lie past the end
  Bytes wrong_version = BusyTune();
  wrong_version[16] = 0x11;
  Bytes truncated_pattern = BusyTune();
  truncated_pattern.erase(truncated_pattern.end() - 7,
                          truncated_pattern.end());  // the last pattern runs off the end
  Bytes speed_zero = BusyTune(0x00);
  return {BusyTune(), BusyTune(kSlowTimerSpeed2), cut_short, wrong_version, truncated_pattern,
          speed_zero, Bytes{'R', 'A', 'D'}};
}

class StressRun {
 public:
  explicit StressRun(uint32_t seed) : random_(seed) {
    files_ = std::make_shared<MemoryFileSystem>();
    files_->Add("BUSY.RAD", BusyTune());
    files_->Add("SLOW.RAD", BusyTune(kSlowTimerSpeed2));
    files_->Add("KYRN.EXE", ExecutableWithTune(BusyTune(kSlowTimerSpeed2)));
    files_->Add("EMPTY.RAD", {});
    files_->Add("NOISE.BIN", Bytes(3000, 0xA5));
    paths_ = {"BUSY.RAD", "SLOW.RAD", "KYRN.EXE", "EMPTY.RAD", "NOISE.BIN", "MISSING.RAD"};
    tunes_ = MemoryTunes();

    platform::MachineConfig config;
    config.files = files_;
    machine_ = std::make_unique<platform::Machine>(config);
    player_ = std::make_unique<player::Player>(*machine_);
    platform::Machine& m = *machine_;
    m.OnSafePoint([this] {
      if (storm_) machine_->RaiseIrq0();
    });
    m.OnPortWrite([this](uint16_t port, uint8_t value, platform::EmuTime) {
      const bool in_handler = machine_->InInterrupt();
      if (port == kOplIndexPort || port == kOplDataPort) {
        if (in_handler) {
          if (watch_.main_index_pending) ++watch_.split_writes;
          if (port == kOplDataPort) ++watch_.handler_writes;
        } else if (port == kOplIndexPort) {
          watch_.main_index_pending = true;
        } else {
          watch_.main_index_pending = false;
          ++watch_.main_line_writes;
        }
      }
      if (port == kPicCommandPort && value == 0x20 &&
          machine_->EndOfInterrupts() > machine_->InterruptsDelivered()) {
        ++watch_.eoi_beyond_delivery;
      }
    });
  }

  // Runs `operations` random player calls with the interrupt storm on; returns the exit code.
  int Run(int operations) {
    return machine_->Run([&] {
      player_->InstallPlayer();
      storm_ = true;
      for (int i = 0; i < operations; ++i) Step();
      storm_ = false;
      player_->FadeSpeed = 0;
      player_->StopTune();
    });
  }

  const BusWatch& watch() const { return watch_; }
  platform::Machine& machine() { return *machine_; }
  player::Player& player() { return *player_; }
  void SetStorm(bool on) { storm_ = on; }
  const MemoryFileSystem& files() const { return *files_; }
  uint64_t started() const { return started_; }
  uint64_t faults() const { return faults_; }
  uint64_t faults_ignored() const { return faults_ignored_; }

 private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  void Step() {
    player::Player& p = *player_;
    platform::Machine& m = *machine_;
    switch (Pick(11)) {
      case 0:
      case 1: {
        const Bytes& tune = tunes_[Pick(static_cast<int>(tunes_.size()))];
        started_ += p.PlayTune(tune) == player::kTunePlays;
        break;
      }
      case 2:
      case 3: {
        const std::string& path = paths_[Pick(static_cast<int>(paths_.size()))];
        const int32_t offset = path == "KYRN.EXE" ? 24'698 : Pick(3) == 0 ? Pick(200) : 0;
        const int32_t size = Pick(4) == 0 ? Pick(5000) - 100 : 0;
        // One call in three meets a failing file step: open, size, seek, read, short read, close.
        const int fault = Pick(3) == 0 ? 1 + Pick(6) : 0;
        if (fault != 0) {
          static constexpr FileStep kSteps[] = {FileStep::kOpen, FileStep::kSize, FileStep::kSeek,
                                                FileStep::kRead, FileStep::kRead, FileStep::kClose};
          files_->FailAt(kSteps[fault - 1],
                         fault == 5 ? platform::IoStatus::kOk : platform::IoStatus::kDiskReadError);
          ++faults_;
        }
        const player::PlayResult result = p.PlayTuneFile(path, offset, size);
        files_->FailAt(FileStep::kNone);
        if (fault != 0 && result == player::kTunePlays) ++faults_ignored_;
        started_ += result == player::kTunePlays;
        break;
      }
      case 4:
        p.StopTune();
        break;
      case 5: {
        // A tune that the program holds in a heap block of its own: stopped, then freed.
        const Bytes tune = BusyTune(Pick(2) ? kFiftyHzSpeed1 : kSlowTimerSpeed2);
        const auto size = static_cast<uint32_t>(tune.size());
        uint8_t* block = m.GetMem(size);
        std::memcpy(block, tune.data(), size);
        started_ += p.PlayTune({block, size}) == player::kTunePlays;
        m.Delay(static_cast<uint16_t>(Pick(60)));
        p.StopTune();
        m.FreeMem(block, size);
        break;
      }
      case 6:  // a fade, down or up, fast or slow
        p.FadeTarget = static_cast<uint8_t>(Pick(65));
        p.FadeSpeed = static_cast<int16_t>((Pick(2) ? 1 : -1) * (1 + Pick(600)));
        break;
      case 7:
        p.PlayerPaused = !p.PlayerPaused;
        break;
      case 8:
        p.KeepFastTimer = !p.KeepFastTimer;
        break;
      case 9:
        p.MasterVolume = static_cast<uint8_t>(Pick(65));
        break;
      default:
        break;
    }
    m.Delay(static_cast<uint16_t>(Pick(40)));
  }

  std::mt19937 random_;
  std::shared_ptr<MemoryFileSystem> files_;
  std::vector<std::string> paths_;
  std::vector<Bytes> tunes_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<player::Player> player_;
  BusWatch watch_;
  bool storm_ = false;
  uint64_t started_ = 0;
  uint64_t faults_ = 0;          // file faults injected
  uint64_t faults_ignored_ = 0;  // ... after which a tune played all the same
};

class InterruptStormTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(InterruptStormTest, NoSplitWriteOneEoiPerInterruptNothingLeftBehind) {
  StressRun run(GetParam());
  const uint32_t free_at_start = run.machine().MaxAvail();
  EXPECT_EQ(run.Run(4000), 0);
  const BusWatch& watch = run.watch();
  const uint64_t delivered = run.machine().InterruptsDelivered();
  std::printf(
      "seed %u: %llu interrupts delivered, %llu tunes started, %llu file faults, %llu main-line "
      "and %llu handler chip writes\n",
      GetParam(), static_cast<unsigned long long>(delivered),
      static_cast<unsigned long long>(run.started()), static_cast<unsigned long long>(run.faults()),
      static_cast<unsigned long long>(watch.main_line_writes),
      static_cast<unsigned long long>(watch.handler_writes));

  EXPECT_EQ(watch.split_writes, 0u) << "a tick wrote the chip inside a main-line register write";
  EXPECT_EQ(watch.eoi_beyond_delivery, 0u);
  EXPECT_EQ(run.machine().EndOfInterrupts(), delivered) << "not one EOI per interrupt";
  // The storm must have reached the places it is meant to test.
  EXPECT_GT(delivered, 10'000u);
  EXPECT_GT(run.started(), 10u);
  EXPECT_GT(watch.main_line_writes, 10'000u);
  EXPECT_GT(watch.handler_writes, 10'000u);
  EXPECT_EQ(run.faults_ignored(), 0u) << "a tune played although its file failed";
  EXPECT_GT(run.faults(), 100u);
  EXPECT_EQ(run.files().open_now(), 0);
  EXPECT_EQ(run.machine().MaxAvail(), free_at_start) << "a heap block stayed allocated";
  EXPECT_EQ(run.machine().PitDivisor(), 0);
}

// The watch itself: a main-line write made without masking interrupts, while a fade makes the
// tick write the chip, is seen as split.
TEST(InterruptStorm, TheWatchSeesAnUnprotectedMainLineWriteSplit) {
  StressRun run(1);
  // A chip driver of its own on the same chip: its plain OplWrite does not mask interrupts.
  const uint16_t port = run.player().OplPort;
  const uint8_t master_volume = 64;
  player::OplDriver unprotected(run.machine(), port, master_volume);
  run.machine().Run([&] {
    run.player().InstallPlayer();
    run.player().FadeTarget = 0;
    run.player().FadeSpeed = 1;  // ends only after 64 x 256 ticks
    run.SetStorm(true);
    unprotected.OplWrite(0x20, 0x01);
    run.SetStorm(false);
    run.player().FadeSpeed = 0;
  });
  EXPECT_GT(run.watch().split_writes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, InterruptStormTest, ::testing::Values(1u, 7u, 1996u, 24'698u));

}  // namespace
}  // namespace reliability
