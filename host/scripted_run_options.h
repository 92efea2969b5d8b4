// The intro's scripted run as the capture, the recorder and the capture page take it: a key and a
// Ctrl-Break at given refreshes, a refresh limit, the PC's chip and heap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/option_reader.h"

namespace host {

inline constexpr uint64_t kDefaultRefreshLimit = 2'000;

struct ScriptedRunOptions {
  std::optional<uint64_t> key_at;    // refresh at which Space goes in; 0: before the start
  std::optional<uint64_t> break_at;  // refresh at which Ctrl-Break comes; 0: before the start
  bool has_chip = true;
  std::optional<uint32_t> heap_size;  // unset: the machine's default
  std::optional<uint64_t> refreshes;  // as given on the command line

  // Refreshes after which the run is switched off, always: --refreshes when given, else 2,000.
  uint64_t RefreshLimit() const { return refreshes.value_or(kDefaultRefreshLimit); }
  // A key or a break after the last refresh would never go in: the run would end at the limit
  // before it. False, with the usage line's reason, for such a run.
  bool KeysWithinTheLimit(std::string& error) const;

  // Takes the option at `reader` when it is one of the script's (--key-at, --break-at,
  // --refreshes, --heap, --no-chip): true in `taken`. False with a reason for a bad value.
  bool Take(OptionReader& reader, bool& taken, std::string& error);
};

}  // namespace host
