// tuneplay's command line:
//   tuneplay [--offset N] [--size N] [--ticks N | --seconds S] [--log-writes PATH|-]
//            [--wav PATH [--rate HZ]] [--vgm PATH] [--no-chip] [--info] FILE
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tuneplay {

inline constexpr char kUsage[] =
    "usage: tuneplay [--offset N] [--size N] [--ticks N | --seconds S] [--log-writes PATH|-] "
    "[--wav PATH [--rate HZ]] [--vgm PATH] [--no-chip] [--info] FILE";

// --rate: the WAV's sample rate; without it the chip's native rate (about 49,716 Hz).
inline constexpr uint32_t kMinRateHz = 1'000;
inline constexpr uint32_t kMaxRateHz = 384'000;

// At most a day of emulated time: 86,400 s, or as many ticks as a day holds at 50 Hz.
inline constexpr uint64_t kMaxTicks = 86'400 * 50;

// Without --ticks or --seconds the tune plays this long.
inline constexpr uint64_t kDefaultPlayMs = 10'000;

struct Options {
  std::string file;
  int32_t offset = 0;
  int32_t size = 0;
  std::optional<uint64_t> ticks;          // end right after the N-th PlayerTick returns
  std::optional<uint64_t> play_ms;        // --seconds, in milliseconds of emulated time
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

}  // namespace tuneplay
