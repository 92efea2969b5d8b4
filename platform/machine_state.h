// The inside of Machine: its devices and the state of the processor, the interrupt logic and
// the run time. Only the machine's own .cpp files include this header.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/heap.h"
#include "platform/host_inbox.h"
#include "platform/keyboard_buffer.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/opl2_ports.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/vga_dac.h"

namespace platform {

// How the program's end travels from Halt (or a fatal error, or the console's break check)
// to Machine::Run: the program's own code has no exceptions, so nothing catches these on the
// way.
struct ProgramEnd {
  int exit_code;
};
struct PowerOffSignal {
  int exit_code;
};

inline constexpr CodeAddress kBiosTimerHandler{0xFEA5, 0xF000};
inline constexpr uint8_t kTimerVector = 8;

struct Machine::State {
  explicit State(MachineConfig config_in);

  MachineConfig config;
  PcMemory memory;
  EmuClock clock;
  HostInbox inbox;
  VgaDac dac;
  Pit pit;
  Pic pic;
  Opl2Ports opl;
  KeyboardBuffer keyboard{memory};
  Console console{memory};
  Heap heap;
  std::shared_ptr<FileSystem> files;

  // Processor and interrupt delivery.
  bool interrupt_flag = true;
  bool in_handler = false;
  bool in_safe_point = false;

  // Routines by linear code address.
  std::map<uint32_t, std::function<void()>> routines;
  uint32_t routines_registered = 0;

  // Devices' event bookkeeping.
  uint64_t next_refresh = 1;       // the retrace whose start is still to come
  EmuTime next_retrace_start = 0;  // VgaTiming::RetraceStart(next_refresh)
  std::multimap<EmuTime, std::function<void()>> scheduled;

  // Poll detection: a repeated read that can only give the same answer is a wait.
  bool retrace_poll_armed = false;
  uint8_t last_retrace_bit = 0;
  bool key_poll_armed = false;

  // Observers; a deque, so that an observer may add another while being called.
  std::deque<std::function<void(uint64_t)>> retrace_observers;
  std::deque<std::function<void(uint16_t, uint8_t, EmuTime)>> port_write_observers;
  std::deque<std::function<void(uint8_t, uint8_t, EmuTime)>> opl_write_observers;
  std::deque<std::function<void()>> safe_point_observers;
  std::vector<std::function<void(EmuTime)>> idle_work;

  // Run time.
  bool running = false;
  bool exit_procedures_ran = false;
  CodeAddress exit_proc{};
  uint32_t rand_seed = 0;
  uint32_t power_on_time_of_day_ms = 0;
};

// Sets a flag for the life of a scope and puts the old value back, also when the program's
// end unwinds through it.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace platform
