// The OPL2 chip driver: the player's only door to the chip, and its record of what it wrote.
//
// The driver is a part of the Player (which owns one and exposes its state through Opl()), and
// a unit of its own: its operations are the chip-level steps from which the replay engine and
// player control build their work, so each can be driven and checked alone.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/pc.h"
#include "player/opl_tables.h"
#include "player/tune_format.h"

namespace player {

// What the driver found and what it last wrote.
struct OplDriverState {
  bool OplPresent = false;
  std::array<uint8_t, kChannelCount> FreqLowShadow{};       // last 0xA0+channel value
  std::array<uint8_t, kChannelCount> KeyBlockShadow{};      // last 0xB0+channel value
  std::array<uint8_t, kChannelCount> CarrierLevelShadow{};  // last carrier 0x40-group value
};

class OplDriver {
 public:
  // `opl_port` and `master_volume` are the player's public settings of those names; the driver
  // reads them afresh at every write, so a change takes effect with the next one.
  OplDriver(platform::Pc& pc, const uint16_t& opl_port, const uint8_t& master_volume)
      : pc_(pc), opl_port_(opl_port), master_volume_(master_volume) {}

  const OplDriverState& State() const { return state_; }

  // Channel arguments are 0..8.
  void OplWrite(uint8_t reg, uint8_t value);
  // An OplWrite made by the main line: no tick can come between its index and its value.
  void OplWriteMainLine(uint8_t reg, uint8_t value);
  void OplDetect();
  void OplReset();
  // Loads the 11-byte InstrumentRecord at `record` of `tune` into the channel's operators;
  // kNone loads nothing. The header walk has made sure that the whole record lies in the tune.
  void LoadInstrument(int channel, std::span<const uint8_t> tune, TunePos record);
  // Clears the channel's key-on bit: the note it plays goes into its release.
  void KeyOff(int channel);
  // Keys the channel on at `fnumber` in `block` (A0 before B0).
  void KeyOn(int channel, uint8_t block, uint16_t fnumber);
  uint16_t GetChannelPitch(int channel) const;
  void SetChannelPitch(int channel, uint16_t pitch);
  void SetCarrierVolume(int channel, uint8_t volume);
  void RefreshVolume(int channel);
  void RefreshAllVolumes();

 private:
  void OplDetectWrite(uint8_t reg, uint8_t value);
  uint8_t OplReadStatus();

  platform::Pc& pc_;
  const uint16_t& opl_port_;
  const uint8_t& master_volume_;
  OplDriverState state_;
};

}  // namespace player
