// The emulated IBM PC compatible: one object that owns the whole machine state (memory, port
// bus, devices, BIOS, run time, clock). No global state: a test may make as many as it likes.
//
// The program (intro/, player/) sees only the Pc interface. Tools, tests and front ends use the
// rest of this header: running a program, observing the devices, posting keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/emu_time.h"
#include "platform/pc.h"

namespace platform {

class FileSystem;  // platform/file_system.h

enum class ClockKind : uint8_t {
  kVirtual,  // deterministic: fixed cost per port access, waits jump to the next event
  kReal,     // the host's steady clock: waits sleep
};

struct MachineConfig {
  ClockKind clock = ClockKind::kVirtual;
  bool has_opl2 = true;                            // without a chip port 0x388 reads 0xFF
  uint32_t heap_size = 400'000;                    // bytes the run time's heap holds
  uint32_t start_time_of_day_ms = 12 * 3'600'000;  // virtual clock: time of day at power-on
  std::string executable_path;                     // what ExecutablePath reports
  std::shared_ptr<FileSystem> files;               // null: a PC without files (none opens)
  // Real clock: the time of day, in ms since midnight, whenever the BIOS or Randomize asks.
  // Null: start_time_of_day_ms at power-on, moved on by the clock, as the virtual clock does.
  std::function<uint32_t()> time_of_day_ms;
  // Where the run time's fatal-error report goes (one line, no line end). Null: standard error.
  std::function<void(std::string_view)> error_output;
};

class Machine final : public Pc {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- Pc
  void DisableInterrupts() override;
  void EnableInterrupts() override;
  bool InterruptsEnabled() const override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  std::span<uint8_t> Memory(uint16_t segment, uint16_t offset, uint32_t size) override;
  CodeAddress RegisterRoutine(std::function<void()> routine) override;
  void Call(CodeAddress routine) override;
  void BiosSetVideoMode(uint8_t mode) override;
  void BiosSetDacBlock(uint8_t first, uint16_t count, std::span<const uint8_t> rgb) override;
  bool BiosKeyWaiting(uint16_t* key_word) override;
  uint16_t BiosReadKey() override;
  uint8_t* GetMem(uint32_t size) override;
  void FreeMem(uint8_t* block, uint32_t size) override;
  uint32_t MaxAvail() override;
  [[noreturn]] void Halt(uint8_t exit_code) override;
  CodeAddress ExitProc() const override;
  void SetExitProc(CodeAddress head) override;
  IoStatus FileOpen(std::string_view path, FileMode mode, FileHandle* handle) override;
  IoStatus FileSize(FileHandle handle, int64_t* size) override;
  IoStatus FileSeek(FileHandle handle, int64_t position) override;
  IoStatus FileRead(FileHandle handle, std::span<uint8_t> buffer) override;
  IoStatus FileClose(FileHandle handle) override;
  std::string ExecutablePath() override;
  void ConsoleWrite(std::string_view text) override;
  void Delay(uint16_t ms) override;
  void Randomize() override;
  uint16_t Random(uint16_t range) override;

  // --- Running a program
  // Runs `main` as the program's main line on the calling thread and returns its exit code:
  // 0 when main returns, the Halt code, 203 after a fatal heap error, 255 after a Ctrl-Break
  // noticed by the console; the exit procedures run in each of these cases. PowerOff ends the
  // run at once without them.
  int Run(const std::function<void()>& main);
  // From an observer or scheduled event during Run: switch the machine off; Run returns
  // `exit_code`. Does not return.
  [[noreturn]] void PowerOff(int exit_code);
  bool ExitProceduresRan() const;

  // --- Time
  EmuTime Now() const;
  // Runs `event` at the first safe point at or after `time`, in order with the devices' own
  // events (virtual clock: exactly at `time` while the program waits; while it is busy, at its
  // first port access at or after `time`).
  void ScheduleAt(EmuTime time, std::function<void()> event);
  // From the program's main line: Delay(1) after Delay(1) until `until` holds (looked at before
  // each), with the real clock fast-forwarding meanwhile (platform/clock.h): the waits jump
  // instead of sleeping and port accesses cost what they do on the virtual clock, so interrupts
  // and every device's events come at their own emulated times, only as fast as the host runs
  // them; afterwards emulated time goes on from where it got to, ahead of the host's. On the
  // virtual clock the same steps, which is all it ever does.
  void FastForward(const std::function<bool()>& until);
  // From the program's main line: a Delay that ends at `time` (at once if that has come), so
  // that waits in a row end where they were meant to however long an interrupt ran over one.
  void WaitUntil(EmuTime time);
  // From the program's main line, as a HLT with a time limit: waits until an interrupt has been
  // taken (the timer's tick) or a key is in the keyboard buffer, or `most_ms` have passed,
  // whichever comes first; at once when a key is waiting already. Returns the time it waited.
  // A main line that only reacts to ticks and keys wakes with them instead of polling.
  EmuTime Idle(uint16_t most_ms);

  // --- Observers, called on the program's thread at the moment the event happens.
  // Start of each vertical retrace; `refresh` counts retraces since power-on, from 1.
  void OnRetraceStart(std::function<void(uint64_t refresh)> observer);
  // Every port write on the bus, whatever device answers.
  void OnPortWrite(std::function<void(uint16_t port, uint8_t value, EmuTime time)> observer);
  // Every register write that reaches the OPL2 chip (none without a chip).
  void OnOplWrite(std::function<void(uint8_t reg, uint8_t value, EmuTime time)> observer);
  // Every safe point (tests: interrupt stress).
  void OnSafePoint(std::function<void()> observer);
  // Real clock only: called on the program's thread as it begins a wait that has at least
  // kIdleWorkLeadNs to sleep before its next event, with the time left. Host work that belongs
  // to this thread's wakes (drawing the newest frame) is done here instead of on a thread that
  // would wake for it on its own; it should take a small part of the time left, or the event
  // it comes before is late by what it takes beyond.
  static constexpr EmuTime kIdleWorkLeadNs = 2 * kNsPerMs;
  void OnIdle(std::function<void(EmuTime time_left)> work);

  // --- Devices as a monitor or a test sees them
  uint8_t VideoMode() const;
  std::span<const uint8_t> FrameBuffer() const;  // A000:0000, 64,000 bytes
  std::span<const uint8_t> TextScreen() const;   // B800:0000, 80 x 25 x (character, attribute)
  std::array<uint8_t, 768> DacSnapshot() const;  // 256 x R, G, B, 6-bit values
  uint32_t BiosTickCount() const;                // 0040:006C
  uint16_t PitDivisor() const;                   // channel 0's reload value (0 = 65,536)
  uint8_t OplRegister(uint8_t reg) const;        // the chip's register file
  bool InInterrupt() const;                      // a handler is running
  uint64_t InterruptsDelivered() const;
  uint64_t EndOfInterrupts() const;  // EOI commands received on port 0x20
  // Waits since power-on: each a sleep on the real clock (a wake of the program's thread), a
  // jump on the virtual one.
  uint64_t Waits() const;
  void RaiseIrq0();  // the timer line fires now (tests)

  // --- Keyboard, from the same thread (tools, tests). False when the buffer is full.
  bool PressKey(uint16_t key_word);
  void PressCtrlBreak();

  // --- Host edge: callable from any thread; taken in at the program's next safe point.
  void PostKey(uint16_t key_word);
  void PostCtrlBreak();
  void RequestPowerOff(int exit_code);

 private:
  struct State;  // platform/machine_state.h

  // Safe point: due events in time order, then the host inbox, then the safe-point observers,
  // then IRQ 0 delivery (machine.cpp).
  void SafePoint();
  void ProcessDueEvents();
  void TakeHostInput();
  void DeliverIrq0();
  // What a wait stops for besides the PIT's edges and ScheduleAt events: a retrace start when a
  // retrace observer is registered; every retrace edge (start or end) for a poll of 3DAh.
  enum class WaitKind : uint8_t { kOther, kRetracePoll };
  EmuTime NextEventTime(WaitKind kind) const;
  // A wait: time moves to the next event (at the latest `deadline`), then a safe point.
  // Returns the time waited for.
  EmuTime WaitForEvent(EmuTime deadline, WaitKind kind = WaitKind::kOther);
  // Something else was done (a port write, a delay): the next key check or 3DAh read is no
  // repeat of the last, so it does not wait.
  void DisarmPolls();
  uint8_t ReadPort(uint16_t port);
  void WritePort(uint16_t port, uint8_t value);
  void InstallBios();                             // bios.cpp
  [[noreturn]] void EndProgram(int exit_code);    // run_time.cpp
  [[noreturn]] void HeapOverflow(uint32_t size);  // run_time.cpp
  uint32_t TimeOfDayMs() const;                   // run_time.cpp

  std::unique_ptr<State> state_;
};

}  // namespace platform
