// The machine as the fuzz targets hand it to the player: every call goes to the emulated
// machine, except the chip's two ports once the chip has been found (LeanChip).
//
// The driver waits between an index and a value and after a value by reading the status port a
// fixed number of times (28 reads for every 2 writes); it never looks at those answers, and on
// the virtual clock they only move time on. Its writes go to the chip's register file, which
// only the synthesis reads, and no target synthesizes. Nothing in a tune can change the one or
// make use of the other, yet together they are most of an input's work: after LeanChip the
// status port's reads are answered here with the status the chip gave at that moment, and the
// writes are handed to the chip-write observer without going over the machine's bus. The status
// cannot change while the chip's timer registers (2, 3, 4) stay untouched: the player writes
// them only while it looks for the chip, and an index naming one of them sends that write and
// everything after it to the machine again.
//
// The player's timer handler hands every slow-rate interrupt on to the handler it found in
// vector 8, the BIOS clock, which counts the time of day and acknowledges the interrupt. A tune
// cannot change what that does and no target looks at the time of day, yet it is a routine call,
// a port write and a safe point on every tick: after LeanChip the player's calls of that routine
// (SkipCallsTo) return at once. The targets tick the handler by calling it, not through the
// interrupt controller, so no acknowledgement is missing.
//
// Every other port (the timer, the interrupt controller) and every other call is the machine's
// own.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/machine.h"

namespace fuzz {

class LeanPc final : public platform::Pc {
 public:
  static constexpr uint16_t kIndexPort = 0x388;  // the player's OplPort, which the targets keep
  static constexpr uint16_t kDataPort = 0x389;

  explicit LeanPc(platform::Machine& machine) : machine_(machine) {}

  // From now on the chip's ports are handled here.
  void LeanChip() {
    status_ = machine_.In(kIndexPort);
    lean_ = true;
  }
  // From now on a Call of `routine` does nothing.
  void SkipCallsTo(platform::CodeAddress routine) { skipped_ = routine; }
  // Every register write that reaches the chip, through the machine or from here: a plain
  // function and its context rather than a std::function, whose call on every write of every
  // tick costs more than the check it makes.
  using ChipWriteObserver = void (*)(void* context, uint8_t reg, uint8_t value);
  void OnChipWrite(ChipWriteObserver observer, void* context) {
    observer_ = observer;
    observer_context_ = context;
  }

  // The two calls the driver makes 30 times a write: not instrumented by the sanitizers either
  // (the rig's own code, which reads only its own members).
  __attribute__((no_sanitize("address", "undefined"))) uint8_t In(uint16_t port) override {
    if (lean_ && port == kIndexPort) return status_;
    return machine_.In(port);
  }
  __attribute__((no_sanitize("address", "undefined"))) void Out(uint16_t port,
                                                                uint8_t value) override {
    if (port == kIndexPort) {
      index_ = value;
      if (value >= 0x02 && value <= 0x04) lean_ = false;
    }
    if (port == kDataPort && observer_ != nullptr) observer_(observer_context_, index_, value);
    if (lean_ && (port == kIndexPort || port == kDataPort)) return;
    machine_.Out(port, value);
  }

  void DisableInterrupts() override { machine_.DisableInterrupts(); }
  void EnableInterrupts() override { machine_.EnableInterrupts(); }
  bool InterruptsEnabled() const override { return machine_.InterruptsEnabled(); }
  std::span<uint8_t> Memory(uint16_t segment, uint16_t offset, uint32_t size) override {
    return machine_.Memory(segment, offset, size);
  }
  platform::CodeAddress RegisterRoutine(std::function<void()> routine) override {
    return machine_.RegisterRoutine(std::move(routine));
  }
  void Call(platform::CodeAddress routine) override {
    if (lean_ && routine == skipped_) return;
    machine_.Call(routine);
  }
  void BiosSetVideoMode(uint8_t mode) override { machine_.BiosSetVideoMode(mode); }
  void BiosSetDacBlock(uint8_t first, uint16_t count, std::span<const uint8_t> rgb) override {
    machine_.BiosSetDacBlock(first, count, rgb);
  }
  bool BiosKeyWaiting(uint16_t* key_word) override { return machine_.BiosKeyWaiting(key_word); }
  uint16_t BiosReadKey() override { return machine_.BiosReadKey(); }
  uint8_t* GetMem(uint32_t size) override { return machine_.GetMem(size); }
  void FreeMem(uint8_t* block, uint32_t size) override { machine_.FreeMem(block, size); }
  uint32_t MaxAvail() override { return machine_.MaxAvail(); }
  [[noreturn]] void Halt(uint8_t exit_code) override { machine_.Halt(exit_code); }
  platform::CodeAddress ExitProc() const override { return machine_.ExitProc(); }
  void SetExitProc(platform::CodeAddress head) override { machine_.SetExitProc(head); }
  platform::IoStatus FileOpen(std::string_view path, platform::FileMode mode,
                              platform::FileHandle* handle) override {
    return machine_.FileOpen(path, mode, handle);
  }
  platform::IoStatus FileSize(platform::FileHandle handle, int64_t* size) override {
    return machine_.FileSize(handle, size);
  }
  platform::IoStatus FileSeek(platform::FileHandle handle, int64_t position) override {
    return machine_.FileSeek(handle, position);
  }
  platform::IoStatus FileRead(platform::FileHandle handle, std::span<uint8_t> buffer) override {
    return machine_.FileRead(handle, buffer);
  }
  platform::IoStatus FileClose(platform::FileHandle handle) override {
    return machine_.FileClose(handle);
  }
  std::string ExecutablePath() override { return machine_.ExecutablePath(); }
  void ConsoleWrite(std::string_view text) override { machine_.ConsoleWrite(text); }
  void Delay(uint16_t ms) override { machine_.Delay(ms); }
  void Randomize() override { machine_.Randomize(); }
  uint16_t Random(uint16_t range) override { return machine_.Random(range); }

 private:
  platform::Machine& machine_;
  ChipWriteObserver observer_ = nullptr;
  void* observer_context_ = nullptr;
  bool lean_ = false;
  uint8_t index_ = 0;
  uint8_t status_ = 0;
  platform::CodeAddress skipped_;  // null: no routine is skipped
};

}  // namespace fuzz
