#include "playback/channel_state.h"

#include <cstdlib>

#include "player/opl_tables.h"

namespace playback {

ChannelState ReadChannel(const player::Player& player, int channel) {
  const player::OplDriverState& opl = player.Opl();
  constexpr uint8_t kBlockBits = 0x1C;
  constexpr uint8_t kFnumHighBits = 0x03;
  constexpr uint8_t kLevelBits = 0x3F;
  ChannelState state;
  state.key_on = player.KeyOn(channel);
  state.octave = static_cast<uint8_t>((opl.KeyBlockShadow[channel] & kBlockBits) >> 2);
  state.fnum = static_cast<uint16_t>(((opl.KeyBlockShadow[channel] & kFnumHighBits) << 8) |
                                     opl.FreqLowShadow[channel]);
  state.volume = static_cast<uint8_t>(kLevelBits - (opl.CarrierLevelShadow[channel] & kLevelBits));
  if (state.fnum != 0) {
    int nearest = 0;
    for (int i = 1; i < static_cast<int>(player::FNumberTable.size()); ++i) {
      if (std::abs(state.fnum - player::FNumberTable[i]) <
          std::abs(state.fnum - player::FNumberTable[nearest])) {
        nearest = i;
      }
    }
    state.note = static_cast<uint8_t>(nearest + 1);
  }
  return state;
}

}  // namespace playback
