// tuneplay's status line, on the terminal and on the page alike: where the tune is, how long it
// has played, and one mark per channel for its key-on state and loudness.
//
//   order  12/23  pattern  3  line 17  speed   2  0:42.3  vol 64  ▅▂·█····▃  loop 1 of 2  fading
//
// (with several FILEs "file 2/3" first). On a narrow terminal the fields wrap onto more rows.
// The order position counts the real orders (entries that name a pattern; jump markers are not
// counted) from 0, out of the order list's real orders; the pattern is that entry's ("--" when
// there is none); the line is the one last played; vol is the player's MasterVolume (0..64). Each
// channel's mark is its carrier volume as last written (MasterVolume and fades included) in eight
// steps while the key is on, and a dot while it is off. Without UTF-8 the marks are ASCII:
// "_-=+*#%@" and ".".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "playback/loop_watch.h"
#include "playback/session.h"
#include "player/opl_tables.h"
#include "player/player.h"

namespace playback {

struct ChannelActivity {
  bool key_on = false;
  uint8_t volume = 0;  // 0..63, 63 loudest
  uint8_t note = 0;    // the note that sounds (playback::ChannelState): 1 to 12, 0 before any
  uint8_t octave = 0;
  float peak = 0;  // the channel's own output, its peak in the sound of this status (0 to 1 of
                   // a carrier at full level: ChannelPeaksOf); 0 where the channels are not tapped
};

struct Status {
  uint16_t order_pos = 0;    // among the real orders
  uint16_t order_count = 0;  // real orders in the order list
  std::optional<uint8_t> pattern;
  uint8_t line = 0;
  uint8_t speed = 0;
  uint64_t tenths_played = 0;  // tenths of a second of music played (pauses not counted)
  uint8_t master_volume = 64;
  std::array<ChannelActivity, player::kChannelCount> channels{};
  uint32_t loops = 0;
  std::optional<uint32_t> loops_wanted;
  bool fading = false;
  bool paused = false;
  uint16_t file_number = 0;  // the FILE's place among several, from 1; 0 with one FILE
  uint16_t file_count = 0;
  // For the pattern view: the order entry of the line last played (jump markers counted, as
  // the order list holds them) and the tune's bytes as the player reads them.
  uint16_t order_entry = 0;
  std::shared_ptr<const std::vector<uint8_t>> tune;
};

// What the player and the watch show now, the time played counted at `tick_rate_hz` (the
// machine's timer: playback/tick_rate.h). Reads the tune's order entry only inside the tune.
Status ReadStatus(const player::Player& player, const LoopWatch& watch, double tick_rate_hz,
                  std::optional<uint32_t> loops_wanted, bool fading);
// The same of a session, as its program has played: its loop watch, its tick rate, its fade.
Status ReadStatus(const Session& session, std::optional<uint32_t> loops_wanted);

// The line's fields ("file 2/3" first among several FILEs), each without the two spaces that
// separate them; `utf8` chooses the channel marks.
std::vector<std::string> StatusFields(const Status& status, bool utf8);

// The line, without a line end: the fields in one row.
std::string FormatStatus(const Status& status, bool utf8);

// The fields in rows of at most `columns` characters, as many to a row as fit, `separator`
// between them; a field wider than a row is cut. At least one row.
std::vector<std::string> WrapFields(const std::vector<std::string>& fields,
                                    const std::string& separator, int columns);

// The first `columns` characters of a line in UTF-8 (a character is one cell here).
std::string FitToColumns(const std::string& line, int columns);

}  // namespace playback
