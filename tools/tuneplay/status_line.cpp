/*
 * ReadStatus gathers a snapshot from the player's replay state, the loop watch and the chip's
 * shadowed levels, and FormatStatus turns such a snapshot into one line of text without touching
 * the player. FitToColumns then shortens a line to a width counted in characters, since the level
 * bars take several bytes each in UTF-8.
 */
#include "tools/tuneplay/status_line.h"

#include <cmath>
#include <cstdio>

#include "tools/tuneplay/fade_out.h"

namespace tuneplay {

namespace {

constexpr uint8_t kVolumeBits = 0x3F;  // the carrier's total level, 0 loudest
constexpr uint8_t kLoudest = 63;
constexpr uint8_t kJumpMarker = 0x80;

constexpr std::array<const char*, 8> kUtf8Levels = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
constexpr char kAsciiLevels[] = "_-=+*#%@";
constexpr char kUtf8KeyOff[] = "·";
constexpr char kAsciiKeyOff = '.';

}  // namespace

Status ReadStatus(const player::Player& player, const LoopWatch& watch,
                  std::optional<uint32_t> loops_wanted, bool fading) {
  const player::ReplayState& replay = player.Replay();
  Status status;
  const uint16_t played = watch.PlayedOrderPos();
  // Real orders only: the entries before the one played, and all of them, that are no jump
  // markers. Only entries inside the tune are read.
  for (uint16_t i = 0; i < replay.OrderCount; ++i) {
    // With order bytes 5, 0x80, 7 and played at 2, the count grows by two, the position by one,
    // and the pattern is 7. If the played entry is itself a marker, no pattern is set here.
    const size_t entry = size_t{replay.OrderList} + i;
    if (entry >= replay.TuneBase.size()) break;
    const bool real = (replay.TuneBase[entry] & kJumpMarker) == 0;
    if (!real) continue;
    ++status.order_count;
    if (i < played) ++status.order_pos;
    if (i == played) status.pattern = replay.TuneBase[entry];
  }
  status.line = watch.PlayedLine();
  status.speed = replay.Speed;
  // Rounded down, so a tenth shows only once it is complete: 125 ticks at 50 a second give 25
  // tenths.
  status.tenths_played =
      static_cast<uint64_t>(std::floor(watch.TicksPlayed() * 10.0 / TickRate(player)));
  for (int channel = 0; channel < player::kChannelCount; ++channel) {
    status.channels[channel].key_on = player.KeyOn(channel);
    // The level is an attenuation, so it is turned round: 0 becomes 63 and 63 becomes 0. The mask
    // drops the two upper bits, which are not part of it.
    status.channels[channel].volume =
        kLoudest - (player.Opl().CarrierLevelShadow[channel] & kVolumeBits);
  }
  status.loops = watch.Loops();
  status.loops_wanted = loops_wanted;
  status.fading = fading;
  status.paused = player.PlayerPaused;
  status.master_volume = player.MasterVolume;
  return status;
}

std::string FormatStatus(const Status& status, bool utf8) {
  char text[160];
  const uint64_t seconds = status.tenths_played / 10;
  // The string made by to_string lives until snprintf has returned, so its c_str is still valid
  // there. 754 tenths print as 1:15.4.
  std::snprintf(text, sizeof text,
                "order %3u/%u  pattern %2s  line %2u  speed %3u  %llu:%02llu.%llu  vol %2u",
                status.order_pos, status.order_count,
                status.pattern ? std::to_string(*status.pattern).c_str() : "--", status.line,
                status.speed, static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60),
                static_cast<unsigned long long>(status.tenths_played % 10), status.master_volume);
  std::string line = text;
  line += "  ";
  for (const ChannelActivity& channel : status.channels) {
    // Dividing by 64 rather than 63 keeps the index within the eight levels: 63 gives 7, 32 gives
    // 4.
    const int level = channel.volume * 8 / (kLoudest + 1);
    if (utf8) {
      line += channel.key_on ? kUtf8Levels[level] : kUtf8KeyOff;
    } else {
      line += channel.key_on ? kAsciiLevels[level] : kAsciiKeyOff;
    }
  }
  if (status.loops_wanted) {
    line +=
        "  loop " + std::to_string(status.loops) + " of " + std::to_string(*status.loops_wanted);
  }
  if (status.fading) line += "  fading";
  if (status.paused) line += "  paused";
  return line;
}

std::string FitToColumns(const std::string& line, int columns) {
  int cells = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    // UTF-8 continuation bytes (10xxxxxx) add no cell, so the cut falls before a whole character:
    // "·▁▂" at 2 columns keeps the first 5 bytes.
    const bool starts_character = (static_cast<uint8_t>(line[i]) & 0xC0) != 0x80;
    if (starts_character && ++cells > columns) return line.substr(0, i);
  }
  return line;
}

}  // namespace tuneplay
