// The machine as a program sees it: running, ending, the exit chain and interrupt delivery.
#include <gtest/gtest.h>

#include "platform/machine.h"

namespace platform {
namespace {

// A program hooks the timer through its interrupt vector, waits out 70 frames and halts, which
// checks that ticks reach the hook and that the exit code comes back from Run.
TEST(MachineRun, SmokeRunsAProgramWithATimerHookAndEnds) {
  Machine machine;
  int hooked = 0;
  const int code = machine.Run([&] {
    machine.BiosSetVideoMode(0x13);
    auto vector = machine.Memory(0, 0x20, 4);
    const CodeAddress previous{static_cast<uint16_t>(vector[0] | vector[1] << 8),
                               static_cast<uint16_t>(vector[2] | vector[3] << 8)};
    const CodeAddress mine = machine.RegisterRoutine([&] {
      ++hooked;
      machine.Call(previous);
    });
    // A tick between these byte writes would jump through a half-changed vector.
    machine.DisableInterrupts();
    vector[0] = mine.offset & 0xFF;
    vector[1] = mine.offset >> 8;
    vector[2] = mine.segment & 0xFF;
    vector[3] = mine.segment >> 8;
    machine.EnableInterrupts();
    for (int frame = 0; frame < 70; ++frame) {
      // First lets a retrace in progress end, so each pass waits for a new one.
      while (machine.In(0x3DA) & 8) {
      }
      while (!(machine.In(0x3DA) & 8)) {
      }
    }
    machine.Halt(7);
  });
  EXPECT_EQ(code, 7);
  // 70 frames at about 70 Hz last one second, or about 18.2 timer ticks.
  EXPECT_NEAR(hooked, 18, 1);
  EXPECT_EQ(machine.InterruptsDelivered(), machine.EndOfInterrupts());
  EXPECT_TRUE(machine.ExitProceduresRan());
}

}  // namespace
}  // namespace platform
