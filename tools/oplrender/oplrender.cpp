// oplrender [--raw] [--rate HZ] [--] IN OUT
//
// Renders a YM3812 VGM (1.51 or later, or its gzip-compressed form .vgz) with our emulator under
// the VGM timing rule (a write after T ticks of 44,100 Hz lands before native sample
// floor(T x clock / (72 x 44,100))). OUT is a 16-bit mono WAV at the native rate, or resampled
// to HZ with --rate; with --raw it is signed 16-bit little-endian mono samples at the native rate
// and nothing else. IN "-" is standard input; OUT "-" is standard output. OUT is replaced whole
// when complete (formats/safe_output.h); "-", a FIFO or a device is written in place.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/opl_render.h"
#include "formats/printable_text.h"
#include "formats/safe_output.h"
#include "formats/vgm.h"
#include "formats/wav.h"
#include "playback/native_resampler.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"

namespace {

constexpr char kProgram[] = "oplrender";
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
// Longer outputs are refused: twelve hours at the native rate are 4.3 GB of WAV.
constexpr uint64_t kMaxHours = 12;
constexpr uint64_t kSecondsPerHour = 3'600;
constexpr char kHelp[] =
    "Usage: oplrender [--raw] [--rate HZ] [--] IN OUT\n"
    "Renders the YM3812 (OPL2) writes of a VGM file with the project's chip emulator.\n"
    "\n"
    "IN is a VGM file, version 1.51 or later, or its gzip-compressed form (.vgz, recognised by\n"
    "its content); other chips' commands are skipped. - reads standard input.\n"
    "OUT is a 16-bit mono WAV file at the chip's native rate (49716 Hz in the header);\n"
    "- writes standard output (a whole WAV, its sizes filled in, so it can go down a pipe:\n"
    "oplrender song.vgz - | aplay), never to a terminal. A file appears whole when complete; a\n"
    "device or a FIFO is written in place.\n"
    "\n"
    "  --rate HZ   resample the WAV to HZ (1000 to 384000)\n"
    "  --raw       signed 16-bit little-endian mono samples at the native rate, no header\n"
    "  -h, --help  print this text and exit\n"
    "  --version   print the version and exit\n"
    "  --          the arguments after it are IN and OUT, even when they begin with -\n"
    "\n"
    "The output may last up to 12 hours; a longer one is refused before anything is written.\n"
    "A WAV past 4 GiB is written as RF64. The header's YM3812 clock must be 1 to 5 MHz.\n"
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

// A length as people read it: "12 h 59 min", "12 h 0 min 1 s", whole seconds rounded up.
std::string HoursAndMinutes(uint64_t samples, uint32_t rate_hz) {
  const uint64_t seconds = (samples + rate_hz - 1) / rate_hz;
  std::string text = std::to_string(seconds / kSecondsPerHour) + " h " +
                     std::to_string(seconds % kSecondsPerHour / 60) + " min";
  if (seconds % 60 != 0) {
    text += ' ';
    text += std::to_string(seconds % 60);
    text += " s";
  }
  return text;
}

// Thrown out of the render when the output has failed: the rest would go nowhere.
struct OutputFailed {};

}  // namespace

static int ToolMain(int argc, char** argv) {
  using tools_common::UsageError;
  bool raw = false;
  uint32_t rate_hz = 0;
  std::string in_path, out_path;
  bool have_in = false, have_out = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (is_option && arg == "--") {
      options_ended = true;
    } else if (is_option && (arg == "--help" || arg == "-h")) {
      return tools_common::PrintHelp(kHelp);
    } else if (is_option && arg == "--version") {
      return tools_common::PrintVersion(kProgram);
    } else if (is_option && arg == "--raw") {
      raw = true;
    } else if (is_option && arg == "--rate") {
      if (++i == argc) return UsageError(kProgram, "--rate needs a rate in Hz");
      const std::string_view text = argv[i];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate_hz);
      if (error != std::errc() || end != text.data() + text.size() || rate_hz < 1'000 ||
          rate_hz > 384'000) {
        return UsageError(kProgram, "--rate takes a whole number of Hz from 1000 to 384000, not '" +
                                        formats::Printable(text) + "'");
      }
    } else if (is_option) {
      return UsageError(kProgram, "unknown option " + formats::Printable(arg));
    } else if (arg.empty()) {
      return UsageError(kProgram, std::string(have_in ? "OUT" : "IN") + " is empty");
    } else if (!have_in) {
      in_path = arg;
      have_in = true;
    } else if (!have_out) {
      out_path = arg;
      have_out = true;
    } else {
      return UsageError(kProgram, "too many arguments: '" + formats::Printable(arg) + "'");
    }
  }
  if (!have_out) return UsageError(kProgram, "an input and an output are needed (IN OUT)");
  if (raw && rate_hz != 0) return UsageError(kProgram, "--raw output is always at the native rate");
  // Samples on a terminal would be noise and escape sequences: refused, as gzip refuses to write
  // compressed data to one.
  if (out_path == "-" && ::isatty(STDOUT_FILENO)) {
    return Failed("-: will not write binary data to a terminal");
  }

  // IN is read through once before OUT is opened: a bad input, or one too long, ends the run
  // before anything is written (or a FIFO as OUT waits for a reader). The second pass renders.
  const std::string shown_in = in_path == "-" ? "standard input" : formats::Printable(in_path);
  std::optional<formats::VgmInput> input;
  formats::VgmSummary summary;
  try {
    input.emplace(in_path);
    summary = input->Read();
  } catch (const formats::VgmError& e) {
    return Failed(shown_in + ": " + e.what());
  }
  const uint64_t native_samples = formats::VgmNativeSamples(summary);
  const uint32_t out_rate_hz = rate_hz != 0 ? rate_hz : formats::kNativeRateHeaderHz;
  const uint64_t out_samples =
      rate_hz != 0 ? playback::ResampledLength(native_samples, rate_hz) : native_samples;
  if (out_samples > kMaxHours * kSecondsPerHour * out_rate_hz) {
    return Failed(shown_in + ": the output would last " +
                  HoursAndMinutes(out_samples, out_rate_hz) + "; oplrender renders up to " +
                  std::to_string(kMaxHours) + " hours");
  }

  formats::SafeOutput out;
  std::string error;
  if (!out.Open(out_path, error)) return Failed(error);
  const formats::SampleSink write = [&out](std::span<const int16_t> samples) {
    out.Write(formats::RawImage(samples));
    if (std::ferror(out.stream())) throw OutputFailed{};
  };
  try {
    if (!raw) out.Write(formats::WavHeader(out_samples, out_rate_hz));
    if (rate_hz != 0) {
      playback::NativeResampler resampler(native_samples, rate_hz, write);
      formats::RenderVgm(*input, summary,
                         [&resampler](std::span<const int16_t> s) { resampler.Push(s); });
      resampler.Finish();
    } else {
      formats::RenderVgm(*input, summary, write);
    }
  } catch (const formats::VgmError& e) {
    return Failed(shown_in + ": " + e.what());  // the file changed since the first pass
  } catch (const formats::AudioError& e) {
    return Failed(e.what());
  } catch (const std::invalid_argument& e) {
    return Failed(e.what());  // a rate the resampler does not take
  } catch (const OutputFailed&) {
    // Commit gives the reason.
  }
  if (!out.Commit(error)) return Failed(error);
  return kExitDone;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(kProgram, argc, argv, ToolMain);
}
