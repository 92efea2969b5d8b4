// wake-cost: what one timed sleep and wake costs this host in CPU time, the floor under every
// thread that waits for its next event (the program's thread for each retrace and timer tick,
// the audio thread for each device buffer). It sleeps a device buffer's length (512 frames at
// 48 kHz) again and again and divides its own CPU time by the wakes: on a virtual machine whose
// idle processors halt, that is tens of microseconds, on bare metal a few.
// Not a test (it depends on the host); a tool for the benchmark's figures.
#include <time.h>

#include <cstdio>

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
  constexpr int kSleeps = 300;
  constexpr long kSleepNs = 10'666'667;  // 512 frames at 48 kHz
  const double start = ProcessCpuSeconds();
  for (int i = 0; i < kSleeps; ++i) {
    timespec wait{0, kSleepNs};
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
  const double cpu = ProcessCpuSeconds() - start;
  std::printf("%.1f us of CPU a timed sleep and wake (%d sleeps of %.1f ms)\n", cpu / kSleeps * 1e6,
              kSleeps, kSleepNs / 1e6);
  return 0;
}
