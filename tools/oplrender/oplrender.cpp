// oplrender [--raw] [--rate HZ] IN.vgm OUT
//
// Renders a YM3812 VGM (1.51 or later) with our emulator under the VGM timing rule (a write
// after T ticks of 44,100 Hz lands before native sample floor(T x clock / (72 x 44,100))).
// OUT is a 16-bit mono WAV at the native rate, or resampled to HZ with --rate; with --raw it is
// signed 16-bit little-endian mono samples at the native rate and nothing else. OUT is replaced
// whole when complete (formats/safe_output.h); "-" (standard output), a FIFO or a device is
// written in place.
// Exit codes: 0 done, 1 bad input or output (one line on standard error), 2 bad usage.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/opl_render.h"
#include "formats/vgm.h"
#include "formats/wav.h"

namespace {

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;
// Longer streams are refused rather than rendered into gigabytes of memory.
constexpr uint64_t kMaxTicks = uint64_t{formats::kVgmTickRate} * 3'600 * 12;

int Usage(const char* problem) {
  std::fprintf(stderr, "oplrender: %s\nusage: oplrender [--raw] [--rate HZ] IN.vgm OUT\n", problem);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  bool raw = false;
  uint32_t rate_hz = 0;
  std::string in_path, out_path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--raw") {
      raw = true;
    } else if (arg == "--rate") {
      if (++i == argc) return Usage("--rate needs a rate in Hz");
      const std::string_view text = argv[i];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate_hz);
      if (error != std::errc() || end != text.data() + text.size() || rate_hz < 1'000 ||
          rate_hz > 384'000) {
        return Usage("--rate takes a whole number of Hz from 1000 to 384000");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option " + std::string(arg)).c_str());
    } else if (in_path.empty()) {
      in_path = arg;
    } else if (out_path.empty()) {
      out_path = arg;
    } else {
      return Usage("too many arguments");
    }
  }
  if (out_path.empty()) return Usage("an input and an output file are needed");
  if (raw && rate_hz != 0) return Usage("--raw output is always at the native rate");

  try {
    const formats::VgmStream stream = formats::ReadVgmFile(in_path);
    if (stream.total_ticks > kMaxTicks) {
      throw formats::VgmError("stream lasts " + std::to_string(stream.total_ticks / 44'100 / 3'600) +
                            " hours; oplrender renders up to 12");
    }
    const std::vector<int16_t> samples = formats::RenderVgm(stream);
    if (raw) {
      formats::WriteRaw(out_path, samples);
    } else {
      formats::WriteWav(out_path, samples, rate_hz);
    }
  } catch (const formats::VgmError& e) {
    std::fprintf(stderr, "oplrender: %s: %s\n", in_path.c_str(), e.what());
    return kExitBadInput;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "oplrender: %s\n", e.what());
    return kExitBadInput;
  }
  return 0;
}
