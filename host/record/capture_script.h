// The scripted run of the capture, the recorder and the capture page: a key and a Ctrl-Break at
// given refreshes, and a refresh limit. Refreshes are numbered from 1 among the retraces that
// begin while the display is in mode 0x13; a key or break "at R" goes in as retrace R begins,
// after its picture is taken; R = 0 is before the program starts.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace host {

struct CaptureScript {
  static constexpr int kStoppedExitCode = 124;  // the run reached its refresh limit

  std::optional<uint64_t> key_at;         // Space at this refresh
  std::optional<uint64_t> break_at;       // Ctrl-Break at this refresh
  std::optional<uint64_t> refresh_limit;  // switched off after this many refreshes

  // At the start of a retrace: counts it in `seen` when the display is in mode 0x13 and returns
  // its refresh number, or 0 for a retrace outside mode 0x13. Past the limit the machine is
  // switched off (kStoppedExitCode).
  uint64_t CountRefresh(platform::Machine& machine, uint64_t& seen) const;
  // The script's keys for `refresh` (0: before the program starts), after its picture is taken.
  void PressKeys(platform::Machine& machine, uint64_t refresh) const;
};

}  // namespace host
