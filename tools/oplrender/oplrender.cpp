// oplrender [--raw] [--rate HZ] IN OUT
//
// Renders a YM3812 VGM (1.51 or later, or its gzip-compressed form .vgz) with our emulator under
// the VGM timing rule (a write after T ticks of 44,100 Hz lands before native sample
// floor(T x clock / (72 x 44,100))). OUT is a 16-bit mono WAV at the native rate, or resampled
// to HZ with --rate; with --raw it is signed 16-bit little-endian mono samples at the native rate
// and nothing else. IN "-" is standard input; OUT "-" is standard output. OUT is replaced whole
// when complete (formats/safe_output.h); "-", a FIFO or a device is written in place.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/opl_render.h"
#include "formats/safe_output.h"
#include "formats/vgm.h"
#include "formats/wav.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"

namespace {

constexpr char kProgram[] = "oplrender";
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
// Longer streams are refused rather than rendered into gigabytes of memory.
constexpr uint64_t kMaxHours = 12;
constexpr uint64_t kMaxTicks = uint64_t{formats::kVgmTickRate} * 3'600 * kMaxHours;

constexpr char kHelp[] =
    "Usage: oplrender [--raw] [--rate HZ] IN OUT\n"
    "Renders the YM3812 (OPL2) writes of a VGM file with the project's chip emulator.\n"
    "\n"
    "IN is a VGM file, version 1.51 or later, or its gzip-compressed form (.vgz, recognised by\n"
    "its content); other chips' commands are skipped. - reads standard input.\n"
    "OUT is a 16-bit mono WAV file at the chip's native rate (49716 Hz in the header);\n"
    "- writes standard output (a whole WAV, its sizes filled in, so it can go down a pipe:\n"
    "oplrender song.vgz - | aplay). A file appears whole when complete; a device or a FIFO is\n"
    "written in place.\n"
    "\n"
    "  --rate HZ   resample the WAV to HZ (1000 to 384000)\n"
    "  --raw       signed 16-bit little-endian mono samples at the native rate, no header\n"
    "  -h, --help  print this text and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  rendered\n"
    "  1  IN cannot be read or is not a VGM it can render (\"oplrender: IN: reason\"), or OUT\n"
    "     cannot be written\n"
    "  2  bad arguments\n"
    "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP), with no output left behind";

int Failed(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return kExitFailed;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  using tools_common::UsageError;
  bool raw = false;
  uint32_t rate_hz = 0;
  std::string in_path, out_path;
  bool have_in = false, have_out = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return tools_common::PrintHelp(kHelp);
    if (arg == "--version") return tools_common::PrintVersion(kProgram);
    if (arg == "--raw") {
      raw = true;
    } else if (arg == "--rate") {
      if (++i == argc) return UsageError(kProgram, "--rate needs a rate in Hz");
      const std::string_view text = argv[i];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate_hz);
      if (error != std::errc() || end != text.data() + text.size() || rate_hz < 1'000 ||
          rate_hz > 384'000) {
        return UsageError(kProgram, "--rate takes a whole number of Hz from 1000 to 384000, not '" +
                                        std::string(text) + "'");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(kProgram, "unknown option " + std::string(arg));
    } else if (arg.empty()) {
      return UsageError(kProgram, std::string(have_in ? "OUT" : "IN") + " is empty");
    } else if (!have_in) {
      in_path = arg;
      have_in = true;
    } else if (!have_out) {
      out_path = arg;
      have_out = true;
    } else {
      return UsageError(kProgram, "too many arguments: '" + std::string(arg) + "'");
    }
  }
  if (!have_out) return UsageError(kProgram, "an input and an output are needed (IN OUT)");
  if (raw && rate_hz != 0) return UsageError(kProgram, "--raw output is always at the native rate");

  // OUT is opened first: a path that cannot be written ends the run before any work, and the
  // output receives nothing unless the input renders.
  formats::SafeOutput out;
  std::string error;
  if (!out.Open(out_path, error)) return Failed(error);
  const std::string shown_in = in_path == "-" ? "standard input" : in_path;
  std::vector<int16_t> samples;
  try {
    const formats::VgmStream stream = formats::ReadVgmFile(in_path);
    if (stream.total_ticks > kMaxTicks) {
      return Failed(shown_in + ": the stream lasts " +
                    std::to_string(stream.total_ticks / formats::kVgmTickRate / 3'600) +
                    " hours; oplrender renders up to " + std::to_string(kMaxHours));
    }
    samples = formats::RenderVgm(stream);
  } catch (const formats::VgmError& e) {
    return Failed(shown_in + ": " + e.what());
  }
  std::vector<uint8_t> bytes;
  try {
    if (raw) {
      bytes = formats::RawImage(samples);
    } else if (rate_hz != 0) {
      bytes = formats::WavImage(formats::ResampleNative(samples, rate_hz), rate_hz);
    } else {
      bytes = formats::WavImage(samples, formats::kNativeRateHeaderHz);
    }
  } catch (const formats::AudioError& e) {
    return Failed(e.what());
  }
  out.Write(bytes);
  if (!out.Commit(error)) return Failed(error);
  return kExitDone;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(kProgram, argc, argv, ToolMain);
}
