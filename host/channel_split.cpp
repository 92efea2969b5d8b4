#include "host/channel_split.h"

namespace host {
namespace {

constexpr uint8_t kKeyOnRegister = 0xB0;  // B0h-B8h: bit 5 keys the channel on
constexpr uint8_t kKeyOnBit = 0x20;
constexpr uint8_t kRhythmRegister = 0xBD;
// BDh's drum keys, by the channel each one sounds on: bass drum on 6, hi-hat and snare on 7,
// tom-tom and cymbal on 8.
constexpr uint8_t DrumKeysOf(int channel) {
  return channel == 6 ? 0x10 : channel == 7 ? 0x09 : channel == 8 ? 0x06 : 0x00;
}
constexpr uint8_t kDrumKeys = 0x1F;

}  // namespace

void ChannelSplit::Write(uint8_t reg, uint8_t value, uint64_t sample) {
  for (int k = 0; k < kChipChannels; ++k) {
    uint8_t kept = value;
    if (reg >= kKeyOnRegister && reg < kKeyOnRegister + kChipChannels &&
        reg - kKeyOnRegister != k) {
      kept &= uint8_t(~kKeyOnBit);
    } else if (reg == kRhythmRegister) {
      kept &= uint8_t(~kDrumKeys | DrumKeysOf(k));
    }
    pending_[size_t(k)].push_back({sample, reg, kept});
  }
}

void ChannelSplit::Render(size_t count, std::array<std::vector<int16_t>, kChipChannels>& out) {
  for (int k = 0; k < kChipChannels; ++k) {
    chips_[size_t(k)].Queue(pending_[size_t(k)]);
    pending_[size_t(k)].clear();
    out[size_t(k)].resize(count);
    chips_[size_t(k)].Render(out[size_t(k)]);
  }
}

}  // namespace host
