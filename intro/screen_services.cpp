// The thin layer over the VGA and the keyboard: BIOS mode set and DAC block load, the retrace
// wait and the DAC fade through the VGA ports, and the BIOS keyboard queries.
//
// VGA ports used:
//   3C7h (W)  DAC read index: the entry whose R, G, B the next three reads of 3C9h return
//   3C8h (W)  DAC write index: the entry that the next three writes of 3C9h set
//   3C9h (RW) DAC data: R, G, B in turn, 6-bit values
//   3DAh (R)  input status register 1; bit 3 set while a vertical retrace is under way
#include "intro/intro.h"

namespace intro {

namespace {

constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kInputStatus1Port = 0x3DA;
constexpr uint8_t kVerticalRetraceBit = 0x08;

constexpr int kDacEntries = 256;
constexpr uint16_t kFadePauseCounts = 63'000;

bool InRetrace(platform::Pc& pc) {
  return (pc.In(kInputStatus1Port) & kVerticalRetraceBit) != 0;
}

}  // namespace

void Intro::SetVideoMode(uint8_t mode) {
  pc_.BiosSetVideoMode(mode);
}

void Intro::UploadPalette() {
  pc_.BiosSetDacBlock(0, kDacEntries, assets::IntroPalette);
}

void Intro::WaitRetrace() {
  // Called during a retrace, wait for its end first: the caller always starts at the beginning
  // of one. No time-out.
  while (InRetrace(pc_)) {
  }
  while (!InRetrace(pc_)) {
  }
}

void Intro::FadePaletteStep() {
  // Works on what the DAC holds now, not on the built-in palette.
  std::array<uint8_t, 3 * kDacEntries> palette;
  for (int entry = 0; entry < kDacEntries; ++entry) {
    pc_.Out(kDacReadIndexPort, static_cast<uint8_t>(entry));
    for (int component = 0; component < 3; ++component) {
      palette[entry * 3 + component] = pc_.In(kDacDataPort);
    }
  }
  for (int entry = 0; entry < kDacEntries; ++entry) {
    pc_.Out(kDacWriteIndexPort, static_cast<uint8_t>(entry));
    for (int component = 0; component < 3; ++component) {
      uint8_t& value = palette[entry * 3 + component];
      if (value > 0) --value;  // a component at 0 stays 0
      pc_.Out(kDacDataPort, value);
    }
  }
  // The pause: 63,000 empty counts. The counter is volatile so that the count survives the
  // optimiser; how long it takes depends on the processor, as it always did.
  volatile uint16_t count = 0;
  while (count < kFadePauseCounts) count = static_cast<uint16_t>(count + 1);
}

bool Intro::KeyWaiting() {
  return pc_.BiosKeyWaiting(nullptr);
}

// The character code half of the BIOS key word; the scan code is dropped (0 for cursor and
// function keys).
uint8_t Intro::ReadKeyCode() {
  return static_cast<uint8_t>(pc_.BiosReadKey() & 0xFF);
}

}  // namespace intro
