// The replay engine: one PlayerTick per timer tick.
//
// Each tick runs the master-volume fade step, then, while a tune plays, counts the current line
// down, plays the next stored line when the count runs out, moves along the order list, and
// applies the continuous effects of all nine channels. The tune is read in place; every read is
// bounded by the tune's span: a line or entry that runs past its end ends the pattern there.
#include "player/player.h"

namespace player {

namespace {

constexpr uint8_t kEffectPortamentoUp = 0x1;
constexpr uint8_t kEffectPortamentoDown = 0x2;
constexpr uint8_t kEffectToneSlide = 0x3;
constexpr uint8_t kEffectToneVolumeSlide = 0x5;
constexpr uint8_t kEffectVolumeSlide = 0xA;
constexpr uint8_t kEffectSetVolume = 0xC;
constexpr uint8_t kEffectPatternBreak = 0xD;
constexpr uint8_t kEffectSetSpeed = 0xF;

constexpr uint8_t kVolumeSlideNeutral = 50;

constexpr bool IsTableNote(uint8_t note) {
  return note >= 1 && note <= 12;
}

constexpr uint16_t NotePitch(uint8_t octave, uint8_t note) {
  return static_cast<uint16_t>(octave * kPitchStepsPerBlock + FNumberTable[note - 1] -
                               kLowestFNumber);
}

// Volume-slide parameter: 1..49 quieter by that much, 51..99 louder by (parameter - 50), in 8 bits.
constexpr int8_t VolumeSlideFrom(uint8_t parameter) {
  if (parameter < kVolumeSlideNeutral) return static_cast<int8_t>(parameter);
  return static_cast<int8_t>(static_cast<uint8_t>(kVolumeSlideNeutral - parameter));
}

}  // namespace

void Player::PlayerTick() {
  ++ticks_begun_;
  FadeStep();
  if (control_.TunePlaying) {
    if (replay_.SpeedCount != 0) {
      --replay_.SpeedCount;
    } else {
      LineTick();
    }
    UpdateEffects();
  }
  ++ticks_finished_;
}

// FadeSpeed is 8.8 fixed point, 256 = one MasterVolume step per tick. Reaching FadeTarget exactly
// does not end a fade; the first step beyond it (or one that wraps) does, and lands on it.
void Player::FadeStep() {
  if (FadeSpeed == 0) return;
  bool ended;
  if (FadeSpeed > 0) {
    const uint16_t sum = static_cast<uint16_t>(replay_.FadeFraction + FadeSpeed);
    replay_.FadeFraction = sum & 0xFF;
    const uint8_t amount = static_cast<uint8_t>(sum >> 8);
    const bool borrow = amount > MasterVolume;
    MasterVolume = static_cast<uint8_t>(MasterVolume - amount);
    ended = borrow || MasterVolume < FadeTarget;
  } else {
    const uint16_t sum = static_cast<uint16_t>(replay_.FadeFraction - FadeSpeed);
    replay_.FadeFraction = sum & 0xFF;
    const uint8_t amount = static_cast<uint8_t>(sum >> 8);
    const bool carry = MasterVolume + amount > 0xFF;
    MasterVolume = static_cast<uint8_t>(MasterVolume + amount);
    ended = carry || MasterVolume > FadeTarget;
  }
  if (ended) {
    MasterVolume = FadeTarget;
    FadeSpeed = 0;
  }
  opl_.RefreshAllVolumes();
}

void Player::LineTick() {
  for (int channel = kChannelCount - 1; channel >= 0; --channel) {
    replay_.PitchSlide[channel] = 0;
    replay_.VolumeSlide[channel] = 0;
    replay_.ToneSlideActive[channel] = false;
  }

  std::optional<uint8_t> break_line;
  if (replay_.LinePtr != kNone) {
    const auto line_byte = TuneByte(replay_.TuneBase, replay_.LinePtr);
    if (!line_byte) {
      replay_.LinePtr = kNone;  // the pattern runs to the end of the tune: it ends there
    } else if ((*line_byte & kLineNumberMask) == replay_.LineNumber) {
      break_line = PlayLine((*line_byte & kLastLineBit) != 0);
    }
  }

  if (break_line) {
    PatternBreak(*break_line);
    return;
  }
  replay_.SpeedCount = static_cast<uint8_t>(replay_.Speed - 1);
  if (++replay_.LineNumber >= kLinesPerPattern) {
    replay_.LineNumber = 0;
    NextOrder();
  }
}

// Plays the LineRecord at LinePtr entry by entry and leaves LinePtr after it (none after the
// pattern's last line). Returns the line of a pattern break, which ends the line at once.
std::optional<uint8_t> Player::PlayLine(bool last_line) {
  const std::span<const uint8_t> tune = replay_.TuneBase;
  TunePos pos = replay_.LinePtr + 1;
  for (;;) {
    const auto channel_byte = TuneByte(tune, pos);
    const auto note = TuneByte(tune, pos + 1);
    const auto instrument_effect = TuneByte(tune, pos + 2);
    const uint32_t size = instrument_effect ? ChannelEntrySize(*instrument_effect) : 3;
    const auto parameter = size == 4 ? TuneByte(tune, pos + 3) : std::optional<uint8_t>(0);
    if (!channel_byte || !note || !instrument_effect || !parameter) {
      replay_.LinePtr = kNone;  // an entry cut short by the end of the tune ends the pattern
      return std::nullopt;
    }
    pos += size;
    // Channel bytes name 0..8 in bits 0-3 with bits 4-6 clear; the chip has no other channel,
    // so any other entry is passed over and does nothing at all.
    const uint8_t channel = *channel_byte & 0x7F;
    if (channel < kChannelCount) {
      const auto break_line = PlayNote(channel, *note, *instrument_effect, *parameter);
      if (break_line) return break_line;  // the entries after a break are not played
    }
    if (*channel_byte & kLastEntryBit) {
      replay_.LinePtr = last_line ? kNone : pos;
      return std::nullopt;
    }
  }
}

// The target line comes Speed + 1 ticks after the line that held the break; LineNumber is not
// incremented on the break tick, also when the break stands on line 63.
void Player::PatternBreak(uint8_t line) {
  replay_.SpeedCount = replay_.Speed;
  replay_.LineNumber = line;
  if (!NextOrder()) return;
  const std::span<const uint8_t> tune = replay_.TuneBase;
  TunePos pos = replay_.LinePtr;
  for (;;) {
    const auto line_byte = TuneByte(tune, pos);
    if (!line_byte) {
      replay_.LinePtr = kNone;
      return;
    }
    if ((*line_byte & kLineNumberMask) >= line) {
      replay_.LinePtr = pos;
      return;
    }
    if (*line_byte & kLastLineBit) {
      replay_.LinePtr = kNone;
      return;
    }
    const auto next = PassOverLineRecord(tune, pos);
    if (!next) {
      replay_.LinePtr = kNone;
      return;
    }
    pos = *next;
  }
}

uint8_t Player::OrderEntry(uint16_t index) const {
  // The header walk made sure that the whole order list lies inside the tune.
  return replay_.TuneBase[replay_.OrderList + index];
}

bool Player::SeekOrder() {
  replay_.LinePtr = kNone;
  if (replay_.OrderCount == 0) return false;
  uint8_t entry = OrderEntry(replay_.OrderPos);
  // At most OrderCount markers are followed, so markers that lead only to one another end here.
  uint16_t followed = 0;
  while (entry & kOrderJumpBit) {
    if (followed == replay_.OrderCount) return false;
    replay_.OrderPos = entry & 0x7F;
    if (replay_.OrderPos >= replay_.OrderCount) replay_.OrderPos = 0;
    entry = OrderEntry(replay_.OrderPos);
    ++followed;
  }
  if (entry >= kPatternCount) return false;  // no pattern offset table entry for it
  // The header walk made sure that the whole pattern offset table lies inside the tune.
  const uint16_t offset = *TuneWord(replay_.TuneBase, replay_.PatternTable + 2 * entry);
  // A pattern that would begin past the end of the tune is not there: it plays as not stored.
  if (offset >= replay_.TuneBase.size()) return false;
  replay_.LinePtr = offset;
  return replay_.LinePtr != kNone;
}

bool Player::NextOrder() {
  ++replay_.OrderPos;
  if (replay_.OrderPos >= replay_.OrderCount) replay_.OrderPos = 0;
  return SeekOrder();
}

std::optional<uint8_t> Player::PlayNote(int channel, uint8_t note_byte, uint8_t instrument_effect,
                                        uint8_t parameter) {
  const uint8_t effect = instrument_effect & 0x0F;
  const uint8_t note = note_byte & 0x0F;
  const uint8_t octave = (note_byte >> 4) & 7;
  const int instrument = ((note_byte >> 7) << 4) | (instrument_effect >> 4);

  if (note_byte != 0) {
    if (effect == kEffectToneSlide) {
      // A tone-slide note sets the target and is not played: no key-off, no instrument; the
      // sounding note glides. Notes outside 1..12 do nothing at all here.
      if (IsTableNote(note)) {
        replay_.ToneSlideTarget[channel] = NotePitch(octave, note);
        replay_.ToneSlideActive[channel] = true;
        if (parameter != 0) replay_.ToneSlideSpeed[channel] = parameter;
      }
      return std::nullopt;
    }
    opl_.KeyOff(channel);
    if (instrument != 0) {
      opl_.LoadInstrument(channel, replay_.TuneBase, replay_.InstrumentTable[instrument - 1]);
    }
    // Note 15 is a key-off; notes 0, 13 and 14 have no F-number and are taken as key-off too.
    if (IsTableNote(note)) {
      opl_.RefreshVolume(channel);
      opl_.KeyOn(channel, octave, FNumberTable[note - 1]);
    }
  }

  switch (effect) {
    case kEffectPortamentoUp:
      replay_.PitchSlide[channel] = static_cast<int8_t>(parameter);
      break;
    case kEffectPortamentoDown:
      replay_.PitchSlide[channel] = static_cast<int8_t>(static_cast<uint8_t>(0 - parameter));
      break;
    case kEffectToneSlide:  // reached only without a note
      if (parameter != 0) replay_.ToneSlideSpeed[channel] = parameter;
      replay_.ToneSlideActive[channel] = true;
      break;
    case kEffectToneVolumeSlide:
      replay_.VolumeSlide[channel] = VolumeSlideFrom(parameter);
      replay_.ToneSlideActive[channel] = true;
      break;
    case kEffectVolumeSlide:
      replay_.VolumeSlide[channel] = VolumeSlideFrom(parameter);
      break;
    case kEffectSetVolume:
      opl_.SetCarrierVolume(channel, parameter);
      break;
    case kEffectPatternBreak:
      if (parameter < kLinesPerPattern) return parameter;
      break;
    case kEffectSetSpeed:
      replay_.Speed = parameter;
      break;
    default:  // 0 and the codes that are not used
      break;
  }
  return std::nullopt;
}

void Player::UpdateEffects() {
  for (int c = 0; c < kChannelCount; ++c) {
    if (replay_.PitchSlide[c] != 0) {
      opl_.SetChannelPitch(c,
                           static_cast<uint16_t>(opl_.GetChannelPitch(c) + replay_.PitchSlide[c]));
    }
    if (replay_.VolumeSlide[c] != 0) {
      int volume = 63 - (opl_.State().CarrierLevelShadow[c] & kLevelAttenuationMask);
      volume -= replay_.VolumeSlide[c];
      if (volume > 63) volume = 63;
      if (volume < 0) volume = 0;
      opl_.SetCarrierVolume(c, static_cast<uint8_t>(volume));
    }
    if (replay_.ToneSlideActive[c]) {
      uint16_t pitch = opl_.GetChannelPitch(c);
      const uint16_t target = replay_.ToneSlideTarget[c];
      const uint16_t step = static_cast<uint16_t>(static_cast<int8_t>(replay_.ToneSlideSpeed[c]));
      bool done;
      if (pitch == target) {
        done = true;
      } else if (pitch < target) {
        pitch = static_cast<uint16_t>(pitch + step);
        done = !(pitch < target);
      } else {
        pitch = static_cast<uint16_t>(pitch - step);
        done = !(pitch > target);
      }
      if (done) {
        pitch = target;
        replay_.ToneSlideActive[c] = false;
      }
      opl_.SetChannelPitch(c, pitch);
    }
  }
}

}  // namespace player
