/*
 * Reads a scripted run's command-line options into its fields and checks them against the refresh
 * limit. KeysWithinTheLimit belongs after the last Take, since --refreshes may follow --key-at.
 */
#include "host/scripted_run_options.h"

#include <limits>
#include <utility>

namespace host {

bool ScriptedRunOptions::Take(OptionReader& reader, bool& taken, std::string& error) {
  const std::string& name = reader.Name();
  // Stays true when a value is bad, so that the caller can tell this from an option that is not
  // the script's.
  taken = true;
  uint64_t number = 0;
  if (name == "--key-at" || name == "--break-at" || name == "--refreshes") {
    if (!reader.TakeNumber(0, std::numeric_limits<uint64_t>::max(), number, error)) return false;
    (name == "--key-at" ? key_at : name == "--break-at" ? break_at : refreshes) = number;
  } else if (name == "--heap") {
    if (!reader.TakeNumber(0, std::numeric_limits<uint32_t>::max(), number, error)) return false;
    heap_size = static_cast<uint32_t>(number);
  } else if (name == "--no-chip" && !reader.HasInlineValue()) {
    has_chip = false;
  } else {
    // A --no-chip with an inline value ends here too.
    taken = false;
  }
  return true;
}

bool ScriptedRunOptions::KeysWithinTheLimit(std::string& error) const {
  const uint64_t limit = RefreshLimit();
  for (const auto& [option, refresh] : {std::pair{"--key-at", key_at}, {"--break-at", break_at}}) {
    // The limit itself passes: by default 2000 is accepted and 2001 refused.
    if (refresh && *refresh > limit) {
      error = std::string(option) + " " + std::to_string(*refresh) + " is past the last refresh (" +
              std::to_string(limit) + "; --refreshes N sets the limit)";
      return false;
    }
  }
  return true;
}

}  // namespace host
