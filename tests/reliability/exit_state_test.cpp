// The machine as a program leaves it: after a normal end and after the heap's fatal error (exit
// code 203) while the music plays, the exit procedures have silenced the chip, put the previous
// handler back into vector 8 and the timer back to its default rate.
//
// Two programs start the music the same way: the intro itself, and a bare start-up that makes
// only the intro's heap-relevant calls in the intro's order (InstallPlayer, PlayTuneFile of the
// executable at the tune's offset, two 64,000-byte GetMem calls).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "platform/machine.h"
#include "player/player.h"
#include "tests/assets/tune/tune_files.h"
#include "tests/reliability/memory_file_system.h"
#include "tests/reliability/reliability_tunes.h"

namespace reliability {
namespace {

constexpr char kExecutable[] = "C:\\KYRN.EXE";
constexpr int32_t kTuneOffset = 24'698;
constexpr uint32_t kScreenBytes = 64'000;
constexpr uint16_t kFiftyHzDivisor = 23'861;
constexpr platform::FarPtr kBiosTimerHandler{0xFEA5, 0xF000};

enum class Program { kIntro, kIntroCtrlBreak, kBareStartUp };
constexpr uint8_t kShippedTune = 0xFF;  // tune_flags: assets/tune.rad, as the intro ships it

struct ExitCase {
  const char* name;
  Program program;
  uint8_t tune_flags;
  bool has_chip;
  bool heap_for_one_screen;  // the heap holds the tune buffer and one screen buffer, no more
  int expected_exit_code;
  uint16_t expected_divisor_while_running;
};

struct RegisterWrite {
  uint8_t reg;
  uint8_t value;
  bool operator==(const RegisterWrite&) const = default;
};

platform::FarPtr TimerVector(platform::Machine& machine) {
  const auto entry = machine.Memory(0, 8 * 4, 4);
  return {static_cast<uint16_t>(entry[0] | entry[1] << 8),
          static_cast<uint16_t>(entry[2] | entry[3] << 8)};
}

// The reset pattern: 0x20..0xF5 ascending, 0x3F for 0x43..0x54, 0x00 for the rest.
std::vector<RegisterWrite> ResetPattern() {
  std::vector<RegisterWrite> pattern;
  for (int reg = 0x20; reg <= 0xF5; ++reg) {
    pattern.push_back(
        {static_cast<uint8_t>(reg), (reg >= 0x43 && reg <= 0x54) ? uint8_t{0x3F} : uint8_t{0x00}});
  }
  return pattern;
}

class ExitStateTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitStateTest, ExitProceduresSilenceTheChipAndGiveTheTimerBack) {
  const ExitCase& c = GetParam();
  const Bytes tune = c.tune_flags == kShippedTune ? tune_test::ReadTune() : BusyTune(c.tune_flags);
  ASSERT_GT(tune.size(), 18u);
  auto files = std::make_shared<MemoryFileSystem>();
  files->Add(kExecutable, ExecutableWithTune(tune));

  platform::MachineConfig config;
  config.has_opl2 = c.has_chip;
  config.files = files;
  config.executable_path = kExecutable;
  const uint32_t tune_buffer = static_cast<uint32_t>(tune.size() + 7) / 8 * 8;
  if (c.heap_for_one_screen) config.heap_size = tune_buffer + kScreenBytes + kScreenBytes / 2;
  std::string error_report;
  uint16_t divisor_at_report = 0;
  uint32_t free_at_report = 0;
  std::unique_ptr<platform::Machine> owner;
  config.error_output = [&](std::string_view report) {
    error_report = report;
    divisor_at_report = owner->PitDivisor();
    free_at_report = owner->MaxAvail();
  };
  owner = std::make_unique<platform::Machine>(config);
  platform::Machine& machine = *owner;

  // Register writes as the ports see them (an index to 0x388, then its value to 0x389), so that
  // the reset pattern is seen also without a chip.
  std::vector<RegisterWrite> writes;
  uint8_t index = 0;
  int key_ons = 0;
  uint16_t highest_divisor = 0;
  machine.OnPortWrite([&](uint16_t port, uint8_t value, platform::EmuTime) {
    if (port == 0x388) index = value;
    if (port == 0x389) writes.push_back({index, value});
    if (port == 0x389 && index >= 0xB0 && index <= 0xB8 && (value & 0x20)) ++key_ons;
    if (port == 0x40 && machine.PitDivisor() > highest_divisor) {
      highest_divisor = machine.PitDivisor();
    }
  });

  const platform::FarPtr vector_before = TimerVector(machine);
  EXPECT_EQ(vector_before, kBiosTimerHandler);
  player::Player bare_player(machine);
  // The intro ends after its fade: started by a key, or by a Ctrl-Break that ends it with 255.
  if (c.program == Program::kIntro) machine.PressKey(0x3920);
  if (c.program == Program::kIntroCtrlBreak) machine.PressCtrlBreak();
  intro::Intro program(machine);  // outlives Run: the player's exit hook runs after Main
  const int exit_code = machine.Run([&] {
    if (c.program != Program::kBareStartUp) {
      program.Main();
      return;
    }
    bare_player.InstallPlayer();
    bare_player.PlayTuneFile(machine.ExecutablePath(), kTuneOffset, 0);
    machine.Delay(200);
    uint8_t* star_layer = machine.GetMem(kScreenBytes);
    uint8_t* work_screen = machine.GetMem(kScreenBytes);
    star_layer[0] = work_screen[0] = 0;
  });

  EXPECT_EQ(exit_code, c.expected_exit_code);
  EXPECT_TRUE(machine.ExitProceduresRan());
  if (c.program != Program::kBareStartUp) {
    // The intro got as far as it should: the farewell line, or the fatal error in mode 0x13.
    const auto text = machine.TextScreen();
    std::string first_line;
    for (size_t i = 0; i < 80 * 2; i += 2) first_line.push_back(static_cast<char>(text[i]));
    if (c.expected_exit_code == 203) {
      EXPECT_EQ(machine.VideoMode(), 0x13);
    } else {
      EXPECT_EQ(first_line.rfind("Loader by Velkoran - KyRN '96", 0), 0u) << first_line;
    }
  }
  if (c.expected_exit_code == 203) {
    EXPECT_NE(error_report.find("203"), std::string::npos) << error_report;
    EXPECT_EQ(divisor_at_report, c.expected_divisor_while_running);
    // The tune's buffer was still held when the second screen buffer failed: the tune played.
    const uint32_t held = c.has_chip ? tune_buffer : 0;
    EXPECT_EQ(free_at_report, config.heap_size / 8 * 8 - held - kScreenBytes);
  } else {
    if (c.has_chip) {
      EXPECT_GT(key_ons, 0) << "the tune never keyed a note on";
    }
    EXPECT_EQ(error_report, "");
  }
  EXPECT_EQ(highest_divisor, c.expected_divisor_while_running);
  EXPECT_EQ(TimerVector(machine), vector_before);
  EXPECT_EQ(machine.PitDivisor(), 0) << "the timer is not back at its default rate";
  EXPECT_TRUE(machine.ExitProc().IsNull());
  EXPECT_EQ(files->open_now(), 0);

  const std::vector<RegisterWrite> reset = ResetPattern();
  ASSERT_GE(writes.size(), reset.size());
  const std::vector<RegisterWrite> last(writes.end() - static_cast<std::ptrdiff_t>(reset.size()),
                                        writes.end());
  EXPECT_EQ(last, reset) << "the last chip writes of the run are not the reset pattern";
  for (uint8_t channel = 0; channel < 9 && c.has_chip; ++channel) {
    EXPECT_EQ(machine.OplRegister(0xB0 + channel) & 0x20, 0) << "channel " << int(channel);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ExitStateTest,
    ::testing::Values(
        ExitCase{"IntroHeapExhaustedFiftyHz", Program::kIntro, kFiftyHzSpeed1, true, true, 203,
                 kFiftyHzDivisor},
        ExitCase{"IntroHeapExhaustedSlowTimer", Program::kIntro, kSlowTimerSpeed2, true, true, 203,
                 0},
        ExitCase{"IntroHeapExhaustedShippedTune", Program::kIntro, kShippedTune, true, true, 203,
                 0},
        ExitCase{"IntroEndsShippedTune", Program::kIntro, kShippedTune, true, false, 0, 0},
        ExitCase{"IntroHeapExhaustedNoChip", Program::kIntro, kFiftyHzSpeed1, false, true, 203, 0},
        ExitCase{"IntroEndsFiftyHz", Program::kIntro, kFiftyHzSpeed1, true, false, 0,
                 kFiftyHzDivisor},
        ExitCase{"IntroCtrlBreakFiftyHz", Program::kIntroCtrlBreak, kFiftyHzSpeed1, true, false,
                 255, kFiftyHzDivisor},
        ExitCase{"BareHeapExhaustedFiftyHz", Program::kBareStartUp, kFiftyHzSpeed1, true, true, 203,
                 kFiftyHzDivisor},
        ExitCase{"BareEndsFiftyHz", Program::kBareStartUp, kFiftyHzSpeed1, true, false, 0,
                 kFiftyHzDivisor},
        ExitCase{"BareEndsNoChip", Program::kBareStartUp, kFiftyHzSpeed1, false, false, 0, 0}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// The intro started from an executable whose tune cannot be read: whatever step fails, it runs
// silently to its normal end, with nothing held and the machine as it found it. Run once more with
// the timer interrupt raised at every safe point, so that a tick comes between any two steps.
struct SilentCase {
  const char* name;
  FileStep step;
  platform::IoStatus status;
  bool storm;
};

class SilentIntroTest : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentIntroTest, RunsToItsEndWithTheMachineRestored) {
  const SilentCase& c = GetParam();
  auto files = std::make_shared<MemoryFileSystem>();
  files->Add(kExecutable, ExecutableWithTune(BusyTune(kFiftyHzSpeed1)));
  files->FailAt(c.step, c.status);
  platform::MachineConfig config;
  config.files = files;
  config.executable_path = kExecutable;
  platform::Machine machine(config);
  bool storm = false;
  machine.OnSafePoint([&] {
    if (storm) machine.RaiseIrq0();
  });
  const platform::FarPtr vector_before = TimerVector(machine);
  const uint32_t free_before = machine.MaxAvail();
  uint32_t free_after_start_up = 0;
  machine.PressKey(0x3920);
  intro::Intro program(machine);  // outlives Run: the player's exit hook runs after ShutDown
  const int exit_code = machine.Run([&] {
    storm = c.storm;
    program.StartUp();
    free_after_start_up = machine.MaxAvail();
    do {
      program.RunFrame();
    } while (!program.IntroFinished);
    program.ShutDown();
  });
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(machine.ExitProceduresRan());
  // The screen buffers are held to the end; a tune that failed holds nothing.
  if (c.step != FileStep::kNone) {
    EXPECT_EQ(free_after_start_up, free_before - 2 * kScreenBytes);
  } else {
    EXPECT_LT(free_after_start_up, free_before - 2 * kScreenBytes);
  }
  EXPECT_EQ(files->open_now(), 0);
  EXPECT_EQ(TimerVector(machine), vector_before);
  EXPECT_EQ(machine.PitDivisor(), 0);
  EXPECT_EQ(machine.EndOfInterrupts(), machine.InterruptsDelivered());
  if (c.storm) {
    std::printf("%s: %llu interrupts delivered\n", c.name,
                static_cast<unsigned long long>(machine.InterruptsDelivered()));
    EXPECT_GT(machine.InterruptsDelivered(), 100'000u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SilentIntroTest,
    ::testing::Values(
        SilentCase{"Open", FileStep::kOpen, platform::IoStatus::kFileNotFound, false},
        SilentCase{"Size", FileStep::kSize, platform::IoStatus::kDiskReadError, false},
        SilentCase{"Seek", FileStep::kSeek, platform::IoStatus::kDiskReadError, false},
        SilentCase{"Read", FileStep::kRead, platform::IoStatus::kDiskReadError, false},
        SilentCase{"ShortRead", FileStep::kRead, platform::IoStatus::kOk, false},
        SilentCase{"Close", FileStep::kClose, platform::IoStatus::kInvalidHandle, false},
        SilentCase{"NoFaultUnderTheStorm", FileStep::kNone, platform::IoStatus::kOk, true},
        SilentCase{"ReadUnderTheStorm", FileStep::kRead, platform::IoStatus::kDiskReadError, true}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
