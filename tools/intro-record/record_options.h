// kyrn-intro-record's command line:
//   kyrn-intro-record [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] [--refreshes N]
//                     [--scale N] [--crf Q] [--fps F] FILE
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/video_writer.h"
#include "host/scripted_run_options.h"

namespace intro_record {

// The name the recorder is installed under, used in its messages and its manual page.
inline constexpr char kProgram[] = "kyrn-intro-record";

inline constexpr char kHelp[] =
    "Usage: kyrn-intro-record [OPTION]... FILE\n"
    "\n"
    "Runs the intro on the virtual clock, as kyrn-intro-capture does, and writes what the\n"
    "monitor showed at every refresh, with its music, as one video file. FILE's extension\n"
    "chooses:\n"
    "  .mkv   lossless: FFV1 RGB at 320 x 200 (times --scale), FLAC at 49,716 Hz\n"
    "  .mp4   for sharing: H.264 (--crf) at 1440 x 1080, AAC at 48 kHz, index at the front\n"
    "  .webm  VP9 (--crf) at 1440 x 1080, Opus at 48 kHz\n"
    "\n"
    "Options:\n"
    "  --key-at R      Space at refresh R (0: before the start)\n"
    "  --break-at R    Ctrl-Break at refresh R\n"
    "  --no-chip       a PC without the OPL2 chip (the sound is silence)\n"
    "  --heap BYTES    the heap the program gets\n"
    "  --refreshes N   switch off after N refreshes (default 2,000; --key-at and --break-at\n"
    "                  at most that)\n"
    "  --scale N       .mkv: enlarge by N (1 to 16), nearest neighbour\n"
    "  --crf Q         .mp4, .webm: quality, 0 (best) to 51 (default 18: looks lossless)\n"
    "  --fps F         F frames per second (1 to 1,000: 30, 29.97 or 30000/1001), each showing\n"
    "                  the refresh on screen at its time (default: every refresh once, at\n"
    "                  70.086 Hz)\n"
    "  -h, --help      print this text and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "FILE may be a FIFO: the program then waits for a reader before it starts, and writes the\n"
    "container's streaming form, as ffmpeg writes to a pipe: Matroska without its index, MP4 in\n"
    "fragments. A file is written beside itself as FILE.partial-XXXXXX and renamed into place\n"
    "when complete.\n"
    "\n"
    "Exit status:\n"
    "  0      the intro ended (Space at --key-at), or the limit ended a run without --key-at\n"
    "         or --break-at\n"
    "  1      the file could not be written\n"
    "  2      the command line is wrong\n"
    "  124    switched off at the refresh limit before a key or a break had ended the intro\n"
    "  203    the PC's memory (--heap) is too small for the intro\n"
    "  255    the intro was broken (Ctrl-Break at --break-at)\n"
    "  128+N  signal N ended the run; FILE is then not written\n";

inline constexpr uint32_t kMaxFps = 1'000;
// The largest numerator or denominator --fps takes (30000/1001 and its like).
inline constexpr uint32_t kMaxFpsTerm = 1'000'000;

// The script's options; the run is switched off at RefreshLimit() always (--refreshes when given,
// else 2,000), and a key or a break past it is refused.
struct RecordOptions : host::ScriptedRunOptions {
  formats::VideoOptions video;
  std::string file;
  bool help = false;
  bool version = false;
  // Options given that FILE's container does not use, one line each, for standard error.
  std::vector<std::string> warnings;

  // The refreshes the run is expected to last, for the progress bar: the limit, or, when a key
  // (or a Ctrl-Break, which the intro takes as a key) comes first, that refresh and the fade
  // after it. Unknown for a run that only its own end stops.
  std::optional<uint64_t> ExpectedRefreshes() const;
};

// Parses the arguments after the program name. False, with a one-line reason, on a bad one.
// --fps's value: a whole number, a decimal ("29.97") or a fraction ("30000/1001") of 1 to
// kMaxFps frames a second, in lowest terms.
bool ParseFrameRate(std::string_view text, formats::FrameRate& rate);

bool ParseRecordOptions(const std::vector<std::string>& args, RecordOptions& options,
                        std::string& error);

}  // namespace intro_record
