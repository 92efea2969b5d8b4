// The BIOS: power-on state, the timer handler (vector 8), the video service (interrupt 0x10)
// and the keyboard service (interrupt 0x16), with the keyboard's side of the BIOS (key words
// into the buffer, Ctrl-Break).
//
// Timer handler, F000:FEA5, in vector 8 from power-on: counts the tick in the dword at
// 0040:006C; when the count reaches 0x1800B0 (24 hours of 18.2065 Hz ticks) it goes back to 0
// and the midnight flag 0040:0070 is set; then it sends the non-specific EOI to port 20h.
// At power-on the tick count holds the time of day.
//
// Video service: function 0x00 sets mode 0x13 (clears the 64,000-byte frame buffer, loads the
// default 256-colour DAC table) or mode 0x03 (clears the text screen to 0x0720 words, cursor to
// 0,0, loads the text palette); bit 7 of the mode keeps display memory as it is, as on the VGA
// BIOS. Other modes are not offered: the call changes nothing. Function 0x1012 loads a block of
// DAC registers, wrapping from 255 to 0 as the DAC's index does.
//
// Keyboard service: function 0x01 reports the key word at the head of the buffer and leaves it;
// function 0x00 waits until a key is there, removes it and returns the whole key word.
#include <algorithm>

#include "platform/fault.h"
#include "platform/machine_state.h"
#include "platform/vga_palettes.h"

namespace platform {

namespace {
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint8_t kModeKeepMemory = 0x80;
constexpr uint8_t kMode13 = kGraphicsMode;
constexpr uint8_t kMode03 = 0x03;
}  // namespace

void Machine::InstallBios() {
  State& s = *state_;
  s.power_on_time_of_day_ms = TimeOfDayMs();
  s.memory.SetDword(kBdaTickCount, static_cast<uint32_t>(MulDivFloor(s.power_on_time_of_day_ms,
                                                                     kTicksPerDay, 86'400'000)));

  s.routines[PcMemory::Linear(kBiosTimerHandler.segment, kBiosTimerHandler.offset)] = [this] {
    PcMemory& memory = state_->memory;
    uint32_t ticks = memory.Dword(kBdaTickCount) + 1;
    if (ticks >= kTicksPerDay) {
      ticks = 0;
      memory.SetByte(kBdaMidnightFlag, 1);
    }
    memory.SetDword(kBdaTickCount, ticks);
    Out(Pic::kCommandPort, Pic::kNonSpecificEoi);
  };
  s.memory.SetWord(4 * kTimerVector, kBiosTimerHandler.offset);
  s.memory.SetWord(4 * kTimerVector + 2, kBiosTimerHandler.segment);

  // The machine starts in text mode 3, as DOS leaves it.
  s.memory.SetByte(kBdaVideoMode, kMode03);
  s.memory.SetWord(kBdaColumns, kTextColumns);
  s.console.Clear();
  s.dac.SetEntries(0, TextModePalette());
}

void Machine::BiosSetVideoMode(uint8_t mode) {
  SafePoint();
  State& s = *state_;
  const uint8_t number = mode & ~kModeKeepMemory;
  const bool clear = !(mode & kModeKeepMemory);
  if (number == kMode13) {
    if (clear) {
      const auto frame = s.memory.Span(kFrameBufferBase, kFrameBufferSize);
      std::fill(frame.begin(), frame.end(), 0);
    }
    s.memory.SetWord(kBdaColumns, 40);
    s.dac.SetEntries(0, DefaultVgaPalette());
  } else if (number == kMode03) {
    if (clear) {
      s.console.Clear();
    } else {
      s.memory.SetByte(kBdaCursorColumn, 0);
      s.memory.SetByte(kBdaCursorRow, 0);
    }
    s.memory.SetWord(kBdaColumns, kTextColumns);
    s.dac.SetEntries(0, TextModePalette());
  } else {
    return;
  }
  s.memory.SetByte(kBdaVideoMode, number);
}

void Machine::BiosSetDacBlock(uint8_t first, uint16_t count, std::span<const uint8_t> rgb) {
  SafePoint();
  if (rgb.size() < 3u * count) {
    MachineFault("DAC block of %u entries from a buffer of %zu bytes", count, rgb.size());
  }
  state_->dac.SetEntries(first, rgb.first(3u * count));
}

bool Machine::BiosKeyWaiting(uint16_t* key_word) {
  SafePoint();
  State& s = *state_;
  std::optional<uint16_t> word = s.keyboard.Peek();
  if (!word && s.key_poll_armed) {
    // Asked again with nothing else done: the program waits for a key.
    WaitForEvent(kNever);
    word = s.keyboard.Peek();
  }
  s.key_poll_armed = !word;
  if (word && key_word) *key_word = *word;
  return word.has_value();
}

uint16_t Machine::BiosReadKey() {
  SafePoint();
  State& s = *state_;
  s.key_poll_armed = false;
  for (;;) {
    if (const std::optional<uint16_t> word = s.keyboard.Pop()) return *word;
    WaitForEvent(kNever);
  }
}

bool Machine::PressKey(uint16_t key_word) {
  return state_->keyboard.Push(key_word);
}

void Machine::PressCtrlBreak() {
  // The BIOS's Ctrl-Break (interrupt 0x1B) sets the break flag and stores an empty key word.
  State& s = *state_;
  s.memory.SetByte(kBdaBreakFlag, s.memory.Byte(kBdaBreakFlag) | kBreakFlagBit);
  s.keyboard.Push(0x0000);
}

}  // namespace platform
