// A PC with a megabyte of memory and nothing else: ports read 0 and ignore writes, the BIOS and
// the run time do nothing and fail every file operation. Test doubles derive from it and
// override what their test looks at (a scripted bus, a heap, an instant retrace).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/pc.h"

namespace test_support {

class NullPc : public platform::Pc {
 public:
  void DisableInterrupts() override { interrupts_ = false; }
  void EnableInterrupts() override { interrupts_ = true; }
  bool InterruptsEnabled() const override { return interrupts_; }
  uint8_t In(uint16_t) override { return 0; }
  void Out(uint16_t, uint8_t) override {}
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
  platform::IoStatus FileSize(platform::FileHandle, int64_t*) override {
    return platform::IoStatus::kFileNotOpen;
  }
  platform::IoStatus FileSeek(platform::FileHandle, int64_t) override {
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
  void Delay(uint16_t) override {}
  void Randomize() override {}
  uint16_t Random(uint16_t) override { return 0; }

 private:
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(1 << 20);
  bool interrupts_ = true;
  int routines_ = 0;
};

}  // namespace test_support
