// A bare bus for the chip driver's port-level tests: it records every port access and answers
// reads of the OPL2 status port from a script. Nothing else of the PC is there.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/pc.h"

namespace player_test {

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess&) const = default;
};

class StubPc final : public platform::Pc {
 public:
  std::vector<PortAccess> accesses;
  std::deque<uint8_t> status_script;  // answers to reads of port 0x388, then 0x00
  uint32_t delayed_ms = 0;
  bool interrupts = true;

  void DisableInterrupts() override { interrupts = false; }
  void EnableInterrupts() override { interrupts = true; }
  bool InterruptsEnabled() const override { return interrupts; }
  uint8_t In(uint16_t port) override {
    uint8_t value = 0;
    if (!status_script.empty()) {
      value = status_script.front();
      status_script.pop_front();
    }
    accesses.push_back({false, port, value});
    return value;
  }
  void Out(uint16_t port, uint8_t value) override { accesses.push_back({true, port, value}); }
  std::span<uint8_t> Memory(uint16_t segment, uint16_t offset, uint32_t size) override {
    return std::span(memory_).subspan(segment * 16u + offset, size);
  }
  platform::CodeAddress RegisterRoutine(std::function<void()>) override {
    return {static_cast<uint16_t>(16 * routines_++), 0x1000};
  }
  void Call(platform::CodeAddress) override {}
  void BiosSetVideoMode(uint8_t) override {}
  void BiosSetDacBlock(uint8_t, uint16_t, std::span<const uint8_t>) override {}
  bool BiosKeyWaiting(uint16_t*) override { return false; }
  uint16_t BiosReadKey() override { return 0; }
  uint8_t* GetMem(uint32_t) override { return nullptr; }
  void FreeMem(uint8_t*, uint32_t) override {}
  uint32_t MaxAvail() override { return 0; }
  [[noreturn]] void Halt(uint8_t) override { std::abort(); }
  platform::CodeAddress ExitProc() const override { return {}; }
  void SetExitProc(platform::CodeAddress) override {}
  platform::IoStatus FileOpen(std::string_view, platform::FileMode,
                              platform::FileHandle*) override {
    return platform::IoStatus::kFileNotFound;
  }
  platform::IoStatus FileSize(platform::FileHandle, int32_t*) override {
    return platform::IoStatus::kFileNotOpen;
  }
  platform::IoStatus FileSeek(platform::FileHandle, int32_t) override {
    return platform::IoStatus::kFileNotOpen;
  }
  platform::IoStatus FileRead(platform::FileHandle, std::span<uint8_t>) override {
    return platform::IoStatus::kFileNotOpen;
  }
  platform::IoStatus FileClose(platform::FileHandle) override {
    return platform::IoStatus::kFileNotOpen;
  }
  std::string ExecutablePath() override { return {}; }
  void ConsoleWrite(std::string_view) override {}
  void Delay(uint16_t ms) override { delayed_ms += ms; }
  void Randomize() override {}
  uint16_t Random(uint16_t) override { return 0; }

 private:
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x400);
  int routines_ = 0;
};

}  // namespace player_test
