// intro-capture's command line:
//   intro-capture [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] [--refreshes N] OUTDIR
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace intro_capture {

inline constexpr char kUsage[] =
    "usage: intro-capture [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] "
    "[--refreshes N] OUTDIR";

inline constexpr uint64_t kDefaultRefreshLimit = 2'000;

struct CaptureOptions {
  std::optional<uint64_t> key_at;    // refresh at which Space goes in; 0: before the start
  std::optional<uint64_t> break_at;  // refresh at which Ctrl-Break comes; 0: before the start
  bool has_chip = true;
  std::optional<uint32_t> heap_size;  // unset: the machine's default
  std::optional<uint64_t> refreshes;  // as given on the command line
  std::string out_dir;
  bool help = false;

  // Refreshes after which the run is switched off: --refreshes when given, else 2,000 unless a
  // key or a break will end the intro by itself.
  std::optional<uint64_t> RefreshLimit() const;
};

// Parses the arguments after the program name. False, with a one-line reason, on a bad one.
bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions& options,
                         std::string& error);

}  // namespace intro_capture
