// Runs the intro on the machine with the virtual clock and records what a monitor shows at every
// vertical retrace in mode 0x13, the way intro-capture numbers them (from 1).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "platform/machine.h"

namespace intro_test {

struct Refresh {
  std::vector<uint8_t> frame;  // the frame buffer as retrace R begins
  std::array<uint8_t, 768> dac{};
};

struct RunSetup {
  uint32_t heap_size = platform::MachineConfig{}.heap_size;
  std::optional<intro::LogoPixels> logo;  // unset: the built-in logo
  std::optional<uint64_t> stop_after;     // power off after this many refreshes (exit code 124)
  bool key_before_start = false;          // Space waits when the program starts
  // Called as refresh R begins, after its snapshot: press keys or a break here.
  std::function<void(platform::Machine&, uint64_t refresh)> at_refresh;
};

struct RunResult {
  int exit_code = -1;
  std::vector<Refresh> refreshes;       // refreshes[0] is refresh 1
  std::vector<std::string> text_lines;  // the 25 text screen lines at the end, blanks trimmed
  std::string error_output;             // the run time's fatal-error report
  bool exit_procedures_ran = false;
  bool own_exit_procedure_ran = false;  // one chained in before the intro starts
  bool keys_waiting_at_exit = false;    // seen by that exit procedure
  uint8_t video_mode_at_end = 0;
};

inline constexpr uint16_t kSpaceKeyWord = 0x3920;

RunResult RunIntro(const RunSetup& setup);

// Index of the first refresh whose frame buffer is not all zero (the first frame the intro drew).
size_t FirstDrawnRefresh(const RunResult& run);

}  // namespace intro_test
