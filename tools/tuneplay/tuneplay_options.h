// tuneplay's command line:
//   tuneplay [--offset N] [--size N] [--ticks N | --seconds S] [--loops N] [--offline]
//            [--log-writes PATH] [--wav PATH [--rate HZ]] [--vgm PATH] [--video PATH]
//            [--no-chip] [--info] FILE...
// An output option (--log-writes, --wav, --vgm, --video) or --offline plays offline (virtual
// clock); otherwise the tunes play in real time through the default audio device. --ticks,
// --seconds and --loops bound either.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tools/tuneplay/view_mode.h"

namespace tuneplay {

inline constexpr char kProgram[] = "tuneplay";

inline constexpr char kHelp[] =
    "Usage: tuneplay [OPTION]... FILE...\n"
    "Plays RAD 1.0 tunes through the music player on the emulated PC.\n"
    "\n"
    "In real time (the default) the tune plays through the default audio device, with a status\n"
    "line: order entry (real orders only), pattern, line, speed, time played, volume and one\n"
    "mark per channel (wrapped on a narrow terminal). Several FILEs play one after the other,\n"
    "the line naming the one playing (file 2/3).\n"
    "\n"
    "Keys:\n"
    "  q, Esc        quit\n"
    "  Space         pause / resume\n"
    "  n, p          next / previous FILE\n"
    "  +, -          volume up / down (the player's MasterVolume, 0 to 64)\n"
    "  Right, Left   forward / back 10 s\n"
    "  Up, Down      next / previous order entry (the emulated PC fast-forwarded on its virtual\n"
    "                clock, exact to the tick)\n"
    "  v             the next view: status line alone, meters, pattern, both\n"
    "  1 to 9, 0     mute / unmute that channel of the sound heard; 0 unmutes all\n"
    "\n"
    "An output option or --offline plays offline instead: on a virtual clock, as fast as the\n"
    "host can, with no audio device. --ticks, --seconds and --loops bound both modes.\n"
    "\n"
    "FILE - is standard input; a pipe (<(cat tune.rad)) or a FIFO is read once, to its end.\n"
    "The intro's own executable (such as kyrn-intro itself) plays the tune behind its image.\n"
    "\n"
    "  --offset N         the tune's first byte in FILE (default 0, or the tune behind the\n"
    "                     intro's image); a tune must end within the player's 32-bit reach\n"
    "  --size N           the tune's length in bytes; 0 (default): to the end, at most 65528\n"
    "  --ticks N          end right after the N-th PlayerTick call\n"
    "  --seconds S        play S seconds from the tune's start (offline default 10); the sound\n"
    "                     files hold exactly S seconds\n"
    "  --loops N          stop after the order list has looped N times, with a 2 s fade-out\n"
    "                     (a loop: playback moves on to the same or an earlier order entry,\n"
    "                     by a jump marker or past the last entry)\n"
    "  --view V           real time: the view shown beside the status line, status (default),\n"
    "                     meters (each channel's output level in dB and its note), pattern\n"
    "                     (the pattern's lines past a cursor line) or all\n"
    "  --offline          play offline without writing anything (a check that the tune plays)\n"
    "  --log-writes PATH  offline: every OPL register write as TICK REG VALUE\n"
    "  --wav PATH         offline: the music as a 16-bit mono WAV file\n"
    "  --rate HZ          with --wav: its sample rate (default the chip's 49716 Hz)\n"
    "  --vgm PATH         offline: the chip writes as a VGM 1.51 file with a GD3 tag (the\n"
    "                     tune's description as its title); PATH ending in .vgz: compressed\n"
    "  --video PATH       offline: a 1920x1080 video at 60 frames a second of the nine\n"
    "                     channels' oscilloscopes, the pattern playing and the description,\n"
    "                     with the sound: PATH ending in .mkv (lossless: FFV1 and FLAC), .mp4\n"
    "                     (H.264 and AAC) or .webm (VP9 and Opus); alone, no other output\n"
    "  --no-chip          a machine without an OPL2 chip\n"
    "  --info             print what the header of each FILE holds and exit\n"
    "  -h, --help         print this text and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "PATH - is standard output (one output at most; a WAV or a VGM not to a terminal); a\n"
    "device or a FIFO is written in place, a file appears whole when complete. Two outputs\n"
    "cannot share a file. A tune that does not start leaves no output behind; the tune is\n"
    "read and walked before any output opens. A note says which patterns lie past the end\n"
    "of the file: they play as the player reads them, up to the end of its bytes.\n"
    "-- ends the options.\n"
    "\n"
    "Exit status:\n"
    "  0    the tune played (every FILE, in real time: the last one that was played)\n"
    "  1    the tune did not start (\"tuneplay: FILE: reason (result N)\"), no audio device,\n"
    "       or an output could not be written\n"
    "  2    bad arguments\n"
    "  128+N  ended by signal N (130 for Ctrl-C); offline, no output is left behind";

// --rate: the WAV's sample rate; without it the chip's native rate (about 49,716 Hz).
inline constexpr uint32_t kMinRateHz = 1'000;
inline constexpr uint32_t kMaxRateHz = 384'000;

// At most a day of emulated time: 86,400 s, or as many ticks as a day holds at 50 Hz.
inline constexpr uint64_t kMaxTicks = 86'400 * 50;

// Without --ticks, --seconds or --loops an offline run plays this long.
inline constexpr uint64_t kDefaultPlayMs = 10'000;

inline constexpr uint32_t kMaxLoops = 10'000;

struct Options {
  std::vector<std::string> files;  // real time plays them in a row; the rest take one
  std::string file;                // the first of them
  int32_t offset = 0;
  bool offset_given = false;  // without --offset the intro's own file plays from its tune
  int32_t size = 0;
  std::optional<uint64_t> ticks;          // end right after the N-th PlayerTick returns
  std::optional<uint64_t> play_ms;        // --seconds, in milliseconds of emulated time
  std::optional<uint32_t> loops;          // stop after this many loops of the order list
  std::optional<std::string> log_writes;  // "-" for standard output
  std::optional<std::string> wav;         // the music, rendered by our YM3812
  std::optional<uint32_t> rate_hz;        // the WAV's rate; unset: native
  std::optional<std::string> vgm;         // the chip writes as VGM 1.51; .vgz compressed
  std::optional<std::string> video;       // scopes, pattern and sound as .mkv, .mp4 or .webm
  bool offline = false;
  View view = View::kStatus;  // real time: the views shown first beside the status line
  bool view_given = false;
  bool has_chip = true;
  bool info = false;
  bool help = false;
  bool version = false;

  // Filled in once the command line is read: the files as the player reads them (FILEs that can
  // be read only once were read then), and where each FILE's tune begins.
  std::shared_ptr<platform::FileSystem> inputs;
  std::map<std::string, int32_t> tune_offsets;
  // The tune's offset in `path`: as found at the start, else --offset.
  int32_t OffsetOf(const std::string& path) const {
    const auto it = tune_offsets.find(path);
    return it == tune_offsets.end() ? offset : it->second;
  }
};

// Parses the arguments after the program name. False, with a one-line reason, on a bad one.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// Whether the options ask for real-time playback: no output option, no --offline, no --info.
bool PlaysInRealTime(const Options& options);

}  // namespace tuneplay
