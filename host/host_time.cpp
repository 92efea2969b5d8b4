/*
 * Reads the system clock once and builds the time of day from its local hour, minute and second
 * plus its milliseconds.
 */
#include "host/host_time.h"

#include <chrono>
#include <ctime>

namespace host {

uint32_t HostTimeOfDayMs() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  // 13:01:02.345 is 781 minutes, then 46862 seconds, then 46862345 ms.
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                               ms.count());
}

}  // namespace host
