// The OPL2 chip driver: the player's only door to the chip.
//
// Ports: OplPort (0x388) takes the register index and gives the status byte; OplPort + 1 takes
// the register value. The chip needs time between an index and a value and after a value; the
// driver waits by reading the status port a fixed number of times (6 after the index, 22 after
// the value; 35 after the value during detection) and never polls a busy flag. Nothing is ever
// read back from the chip's write-only registers: the shadows are the driver's record.
#include "player/opl_driver.h"

namespace player {

namespace {

constexpr int kReadsAfterIndex = 6;
constexpr int kReadsAfterValue = 22;
constexpr int kDetectReadsAfterValue = 35;
constexpr uint16_t kDetectWaitMs = 80;

constexpr uint8_t kTimersMasked = 0x60;       // register 4: both timers stopped and masked
constexpr uint8_t kResetFlags = 0x80;         // register 4: reset the IRQ and timer flags
constexpr uint8_t kStartTimer1 = 0x21;        // register 4: timer 1 started, timer 2 masked
constexpr uint8_t kStatusTimerBits = 0xE0;    // status: IRQ, timer 1, timer 2
constexpr uint8_t kStatusTimer1Fired = 0xC0;  // status: IRQ and timer 1

// The carrier's register in the 0x20 group; add 0x20 per group step.
constexpr uint8_t CarrierBase(int channel) {
  return OperatorOffsets[channel] + 3;
}

}  // namespace

void OplDriver::OplWrite(uint8_t reg, uint8_t value) {
  const uint16_t port = opl_port_;
  pc_.Out(port, reg);
  for (int i = 0; i < kReadsAfterIndex; ++i) pc_.In(port);
  pc_.Out(static_cast<uint16_t>(port + 1), value);
  for (int i = 0; i < kReadsAfterValue; ++i) pc_.In(port);
}

// The timer interrupt may strike at any port access; a tick's own writes (a master-volume fade
// runs even while no tune plays) must not land between this write's index and its value. The
// interrupt flag is put back as it was found, so the handler's flag stays clear.
void OplDriver::OplWriteMainLine(uint8_t reg, uint8_t value) {
  const bool were_enabled = pc_.InterruptsEnabled();
  pc_.DisableInterrupts();
  OplWrite(reg, value);
  if (were_enabled) pc_.EnableInterrupts();
}

void OplDriver::OplDetectWrite(uint8_t reg, uint8_t value) {
  const uint16_t port = opl_port_;
  pc_.Out(port, reg);
  for (int i = 0; i < kReadsAfterIndex; ++i) pc_.In(port);
  pc_.Out(static_cast<uint16_t>(port + 1), value);
  for (int i = 0; i < kDetectReadsAfterValue; ++i) pc_.In(port);
}

uint8_t OplDriver::OplReadStatus() {
  return pc_.In(opl_port_);
}

// Timer 1 set to expire after 256 - 0xFF = 1 step of 80 us; 80 ms later its flag and the IRQ
// flag must be up, and before the start neither flag may be.
void OplDriver::OplDetect() {
  OplDetectWrite(kRegTimerControl, kTimersMasked);
  OplDetectWrite(kRegTimerControl, kResetFlags);
  const uint8_t first = OplReadStatus();
  OplDetectWrite(kRegTimer1Preset, 0xFF);
  OplDetectWrite(kRegTimerControl, kStartTimer1);
  pc_.Delay(kDetectWaitMs);
  const uint8_t second = OplReadStatus();
  OplDetectWrite(kRegTimerControl, kTimersMasked);
  OplDetectWrite(kRegTimerControl, kResetFlags);
  state_.OplPresent =
      (first & kStatusTimerBits) == 0x00 && (second & kStatusTimerBits) == kStatusTimer1Fired;
  if (state_.OplPresent) OplReset();
}

// 214 writes in ascending order. 0x43..0x54 get full attenuation; this leaves 0x40..0x42 (the
// modulators of channels 0..2) and 0x55 (channel 8's carrier) at 0x00, which is what the reset
// pattern has always been. Every key-on bit ends 0, so nothing sounds. The shadows are untouched.
void OplDriver::OplReset() {
  for (int reg = 0x20; reg <= 0xF5; ++reg) {
    const uint8_t value = (reg >= 0x43 && reg <= 0x54) ? 0x3F : 0x00;
    OplWriteMainLine(static_cast<uint8_t>(reg), value);
  }
}

void OplDriver::LoadInstrument(int channel, std::span<const uint8_t> tune, TunePos pos) {
  if (pos == kNone) return;
  const std::span<const uint8_t> record = tune.subspan(pos, kInstrumentRecordSize);
  state_.CarrierLevelShadow[channel] = record[2];
  const uint8_t m = OperatorOffsets[channel];
  const uint8_t c = CarrierBase(channel);
  OplWrite(m, record[1]);
  OplWrite(c, record[0]);
  OplWrite(m + 0x20, record[3]);
  OplWrite(c + 0x20, record[2]);
  OplWrite(m + 0x40, record[5]);
  OplWrite(c + 0x40, record[4]);
  OplWrite(m + 0x60, record[7]);
  OplWrite(c + 0x60, record[6]);
  OplWrite(m + 0xC0, record[10]);
  OplWrite(c + 0xC0, record[9]);
  OplWrite(kRegFeedbackConnection + channel, record[8]);
}

void OplDriver::KeyOff(int channel) {
  state_.KeyBlockShadow[channel] &= ~kKeyOnBit;
  OplWrite(kRegKeyBlock + channel, state_.KeyBlockShadow[channel]);
}

void OplDriver::KeyOn(int channel, uint8_t block, uint16_t fnumber) {
  state_.KeyBlockShadow[channel] = static_cast<uint8_t>(kKeyOnBit | (block << 2) | (fnumber >> 8));
  state_.FreqLowShadow[channel] = fnumber & 0xFF;
  OplWrite(kRegFreqLow + channel, state_.FreqLowShadow[channel]);
  OplWrite(kRegKeyBlock + channel, state_.KeyBlockShadow[channel]);
}

// A channel whose shadows hold no F-number from FNumberTable gives a wrapped value (F-number 0 in
// block 0: 65,194); that is intended, the slides run on from it.
uint16_t OplDriver::GetChannelPitch(int channel) const {
  const uint16_t fnumber =
      (state_.KeyBlockShadow[channel] & 3) * 256 + state_.FreqLowShadow[channel];
  const uint16_t block = (state_.KeyBlockShadow[channel] >> 2) & 7;
  return static_cast<uint16_t>(block * kPitchStepsPerBlock + fnumber - kLowestFNumber);
}

// Exact for pitches 0..2,751. Above that the block does not fit bits 2-4 and, unlimited, spills
// into the key-on bit and bits 6-7 (block x 4 modulo 256): intended, the engine passes its slides
// on unchecked. B0 is written before A0.
void OplDriver::SetChannelPitch(int channel, uint16_t pitch) {
  const uint16_t block = pitch / kPitchStepsPerBlock;
  const uint16_t fnumber = pitch % kPitchStepsPerBlock + kLowestFNumber;
  const uint8_t key_block = static_cast<uint8_t>((state_.KeyBlockShadow[channel] & 0xE0) |
                                                 ((block * 4) & 0xFF) | (fnumber >> 8));
  state_.KeyBlockShadow[channel] = key_block;
  OplWrite(kRegKeyBlock + channel, key_block);
  state_.FreqLowShadow[channel] = fnumber & 0xFF;
  OplWrite(kRegFreqLow + channel, fnumber & 0xFF);
}

void OplDriver::SetCarrierVolume(int channel, uint8_t volume) {
  uint16_t scaled = static_cast<uint16_t>(master_volume_ * volume) / 64;
  if (scaled >= 64) scaled = 63;
  const uint8_t level = static_cast<uint8_t>((state_.CarrierLevelShadow[channel] & kLevelKslBits) |
                                             (scaled ^ kLevelAttenuationMask));
  state_.CarrierLevelShadow[channel] = level;
  OplWrite(OperatorOffsets[channel] + 0x23, level);
}

// The volume is read back from the shadow, which already holds the scaled level: below
// MasterVolume 64 every refresh scales it once more (63 -> 31 -> 15 at 32). Intended.
void OplDriver::RefreshVolume(int channel) {
  const uint8_t volume = (state_.CarrierLevelShadow[channel] & kLevelAttenuationMask) ^ 0x3F;
  SetCarrierVolume(channel, volume);
}

void OplDriver::RefreshAllVolumes() {
  for (int channel = kChannelCount - 1; channel >= 0; --channel) RefreshVolume(channel);
}

}  // namespace player
