/*
 * Takes a snapshot of the playing tune and turns it into text. ReadStatus copies what the player,
 * the loop watch and the channels hold into a plain Status, and the formatting works from that
 * struct alone. StatusFields makes the separate texts, which FormatStatus joins into one row and
 * WrapFields spreads over several.
 */
#include "playback/status_line.h"

#include <cmath>
#include <cstdio>

#include "playback/channel_state.h"

namespace playback {

namespace {

constexpr uint8_t kLoudest = 63;

// Both level tables run from quiet to loud and share one index, 0..7, so their length and order
// must match.
constexpr std::array<const char*, 8> kUtf8Levels = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
constexpr char kAsciiLevels[] = "_-=+*#%@";
constexpr char kUtf8KeyOff[] = "·";
constexpr char kAsciiKeyOff = '.';

}  // namespace

Status ReadStatus(const player::Player& player, const LoopWatch& watch, double tick_rate_hz,
                  std::optional<uint32_t> loops_wanted, bool fading) {
  const player::ReplayState& replay = player.Replay();
  Status status;
  const uint16_t played = watch.PlayedOrderPos();
  // Real orders only: the entries before the one played, and all of them, that are no jump
  // markers. Only entries inside the tune are read.
  for (uint16_t i = 0; i < replay.OrderCount; ++i) {
    const size_t entry = size_t{replay.OrderList} + i;
    if (entry >= replay.TuneBase.size()) break;
    const bool real = (replay.TuneBase[entry] & player::kOrderJumpBit) == 0;
    if (!real) continue;
    ++status.order_count;
    // With entries 5, a jump marker and 7, and the third one played, order_pos is 1, order_count 2
    // and pattern 7. If the played entry is a jump marker, pattern stays empty.
    if (i < played) ++status.order_pos;
    if (i == played) status.pattern = replay.TuneBase[entry];
  }
  status.line = watch.PlayedLine();
  status.speed = replay.Speed;
  // Rounded down, so a tenth shows only once it has fully played: 2,117 ticks at 50 Hz are 423.4
  // tenths, kept as 423.
  status.tenths_played =
      static_cast<uint64_t>(std::floor(watch.TicksPlayed() * 10.0 / tick_rate_hz));
  status.order_entry = played;
  for (int channel = 0; channel < player::kChannelCount; ++channel) {
    const playback::ChannelState state = playback::ReadChannel(player, channel);
    // The values go in by the member order of ChannelActivity; peak is left out and stays 0.
    status.channels[channel] = {state.key_on, state.volume, state.note, state.octave};
  }
  status.loops = watch.Loops();
  status.loops_wanted = loops_wanted;
  status.fading = fading;
  status.paused = player.PlayerPaused;
  status.master_volume = player.MasterVolume;
  return status;
}

Status ReadStatus(const Session& session, std::optional<uint32_t> loops_wanted) {
  return ReadStatus(session.Player(), session.Watch(), session.TickRate(), loops_wanted,
                    session.Position().fading);
}

std::vector<std::string> StatusFields(const Status& status, bool utf8) {
  std::vector<std::string> fields;
  char text[64];
  if (status.file_count > 1) {
    fields.push_back("file " + std::to_string(status.file_number) + "/" +
                     std::to_string(status.file_count));
  }
  std::snprintf(text, sizeof text, "order %3u/%u", status.order_pos, status.order_count);
  fields.push_back(text);
  // The temporary string lives until the call ends, so its c_str() is still valid while snprintf
  // reads it.
  std::snprintf(text, sizeof text, "pattern %2s",
                status.pattern ? std::to_string(*status.pattern).c_str() : "--");
  fields.push_back(text);
  std::snprintf(text, sizeof text, "line %2u", status.line);
  fields.push_back(text);
  std::snprintf(text, sizeof text, "speed %3u", status.speed);
  fields.push_back(text);
  // 423 tenths become 0:42.3; minutes run on past 59, as there is no hours part.
  const uint64_t seconds = status.tenths_played / 10;
  std::snprintf(text, sizeof text, "%llu:%02llu.%llu",
                static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60),
                static_cast<unsigned long long>(status.tenths_played % 10));
  fields.push_back(text);
  std::snprintf(text, sizeof text, "vol %2u", status.master_volume);
  fields.push_back(text);
  std::string marks;
  for (const ChannelActivity& channel : status.channels) {
    // Maps 0..63 to 0..7: 7 gives 0, 8 gives 1 and 63 gives 7. A volume of 64 would index past the
    // last mark.
    const int level = channel.volume * 8 / (kLoudest + 1);
    if (utf8) {
      marks += channel.key_on ? kUtf8Levels[level] : kUtf8KeyOff;
    } else {
      marks += channel.key_on ? kAsciiLevels[level] : kAsciiKeyOff;
    }
  }
  fields.push_back(marks);
  if (status.loops_wanted) {
    fields.push_back("loop " + std::to_string(status.loops) + " of " +
                     std::to_string(*status.loops_wanted));
  }
  if (status.fading) fields.push_back("fading");
  if (status.paused) fields.push_back("paused");
  return fields;
}

std::string FormatStatus(const Status& status, bool utf8) {
  std::string line;
  for (const std::string& field : StatusFields(status, utf8)) {
    line += (line.empty() ? "" : "  ") + field;
  }
  return line;
}

namespace {

// Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx): a
// three-byte block mark adds one.
int Cells(const std::string& text) {
  int cells = 0;
  for (const char c : text) cells += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return cells;
}

}  // namespace

std::vector<std::string> WrapFields(const std::vector<std::string>& fields,
                                    const std::string& separator, int columns) {
  // Starting with one empty row keeps back() valid, even for the first field.
  std::vector<std::string> rows(1);
  for (const std::string& field : fields) {
    std::string& row = rows.back();
    if (row.empty()) {
      row = FitToColumns(field, columns);
    } else if (Cells(row) + Cells(separator) + Cells(field) <= columns) {
      row += separator + field;
    } else {
      // push_back may move the rows and leave `row` dangling, so `row` must not be used after
      // this.
      rows.push_back(FitToColumns(field, columns));
    }
  }
  return rows;
}

std::string FitToColumns(const std::string& line, int columns) {
  int cells = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const bool starts_character = (static_cast<uint8_t>(line[i]) & 0xC0) != 0x80;
    // Cuts only where a character starts, so no multi-byte mark is split: three block marks cut to
    // two columns keep their first 6 bytes.
    if (starts_character && ++cells > columns) return line.substr(0, i);
  }
  return line;
}

}  // namespace playback
