/*
 * Completes a machine's configuration and keeps whatever the caller set; under any clock but the
 * real one an unset time of day stays unset.
 */
#include "host/host_machine.h"

#include <memory>

#include "host/host_file_system.h"
#include "host/host_time.h"

namespace host {

platform::MachineConfig OnThisHost(platform::MachineConfig config) {
  if (config.files == nullptr) config.files = std::make_shared<HostFileSystem>();
  if (config.clock == platform::ClockKind::kReal && !config.time_of_day_ms) {
    config.time_of_day_ms = &HostTimeOfDayMs;
  }
  if (config.executable_path.empty()) config.executable_path = HostExecutablePath();
  return config;
}

}  // namespace host
