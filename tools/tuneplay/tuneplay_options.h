// tuneplay's command line:
//   tuneplay [--offset N] [--size N] [--ticks N | --seconds S] [--loops N]
//            [--log-writes PATH|-] [--wav PATH [--rate HZ]] [--vgm PATH] [--no-chip] [--info] FILE
// With none of --ticks, --seconds, --log-writes, --wav, --vgm and --info the tune plays in real
// time through the default audio device; with any of them it plays offline (virtual clock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tuneplay {

inline constexpr char kUsage[] =
    "usage: tuneplay [--offset N] [--size N] [--ticks N | --seconds S] [--loops N] "
    "[--log-writes PATH|-] [--wav PATH [--rate HZ]] [--vgm PATH] [--no-chip] [--info] FILE";

inline constexpr char kHelp[] =
    "usage: tuneplay [OPTION]... FILE\n"
    "Plays a RAD 1.0 tune through the music player on the emulated PC.\n"
    "\n"
    "Without --ticks, --seconds, --log-writes, --wav, --vgm or --info the tune plays in real\n"
    "time through the default audio device, with a status line: order position, pattern, line,\n"
    "speed, time played and one mark per channel. Keys: q or Esc quits, Space pauses.\n"
    "With any of them it plays offline on a virtual clock, as fast as the host can.\n"
    "\n"
    "  --offset N         the tune's first byte in FILE (default 0)\n"
    "  --size N           the tune's length in bytes; 0 (default): to the end, at most 65528\n"
    "  --loops N          stop after the order list has looped N times, with a 2 s fade-out\n"
    "                     (a loop: playback moves on to the same or an earlier order entry,\n"
    "                     by a jump marker or past the last entry)\n"
    "  --ticks N          offline: end right after the N-th PlayerTick call\n"
    "  --seconds S        offline: play S seconds of emulated time (default 10)\n"
    "  --log-writes PATH  offline: every OPL register write as TICK REG VALUE (- for stdout)\n"
    "  --wav PATH         offline: the music as a 16-bit mono WAV file\n"
    "  --rate HZ          with --wav: its sample rate (default the chip's 49716 Hz)\n"
    "  --vgm PATH         offline: the chip writes as a VGM 1.51 file\n"
    "  --no-chip          a machine without an OPL2 chip\n"
    "  --info             print what the tune's header holds and exit\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 played; 1 the tune did not start, no audio device, or an output file could\n"
    "not be written; 2 bad arguments; 128 + N after signal N in real time.";

// --rate: the WAV's sample rate; without it the chip's native rate (about 49,716 Hz).
inline constexpr uint32_t kMinRateHz = 1'000;
inline constexpr uint32_t kMaxRateHz = 384'000;

// At most a day of emulated time: 86,400 s, or as many ticks as a day holds at 50 Hz.
inline constexpr uint64_t kMaxTicks = 86'400 * 50;

// Without --ticks, --seconds or --loops an offline run plays this long.
inline constexpr uint64_t kDefaultPlayMs = 10'000;

inline constexpr uint32_t kMaxLoops = 10'000;

struct Options {
  std::string file;
  int32_t offset = 0;
  int32_t size = 0;
  std::optional<uint64_t> ticks;          // end right after the N-th PlayerTick returns
  std::optional<uint64_t> play_ms;        // --seconds, in milliseconds of emulated time
  std::optional<uint32_t> loops;          // stop after this many loops of the order list
  std::optional<std::string> log_writes;  // "-" for standard output
  std::optional<std::string> wav;         // the music, rendered by our YM3812
  std::optional<uint32_t> rate_hz;        // the WAV's rate; unset: native
  std::optional<std::string> vgm;         // the chip writes as VGM 1.51
  bool has_chip = true;
  bool info = false;
  bool help = false;
};

// Parses the arguments after the program name. False, with a one-line reason, on a bad one.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// Whether the options ask for real-time playback: none of the offline mode's options is given.
bool PlaysInRealTime(const Options& options);

}  // namespace tuneplay
