// tuneplay: plays RAD 1.0 tunes through the player's public operations on the emulated PC.
// In real time through the default audio device (realtime_run.h) unless an output option
// (--log-writes, --wav, --vgm) or --offline asks for the offline mode: virtual clock, no audio
// device. Exit status 0 when the tune played, 1 when it did not start (one line naming the file,
// the reason and the result), there is no audio device or an output could not be written, 2 for
// bad arguments, 128 + N after signal N in real time.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "formats/printable_text.h"
#include "formats/safe_output.h"
#include "formats/vgm.h"
#include "formats/wav.h"
#include "host/failure_reason.h"
#include "playback/messages.h"
#include "playback/native_resampler.h"
#include "playback/pcm_stream.h"
#include "playback/session.h"
#include "player/tune_format.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"
#include "tools/tuneplay/input_files.h"
#include "tools/tuneplay/realtime_run.h"
#include "tools/tuneplay/tune_check.h"
#include "tools/tuneplay/tune_info.h"
#include "tools/tuneplay/tuneplay_options.h"
#include "tools/tuneplay/vgm_output.h"
#include "tools/tuneplay/video_run.h"
#include "tools/tuneplay/write_log.h"

namespace {

using playback::Fail;
using playback::kExitNotStarted;
using playback::kExitPlayed;

// Reads and walks the tune of `file` as PlayTuneFile would, before anything plays or is written:
// the one-line failure when it would not start, and a note for patterns that the file cuts off.
std::optional<tuneplay::CheckedTune> CheckInput(const tuneplay::Options& options,
                                                const std::string& file, int& exit_code) {
  const int32_t offset = options.OffsetOf(file);
  tuneplay::CheckedTune checked = tuneplay::CheckTune(*options.inputs, file, offset, options.size);
  if (checked.result != player::kTunePlays) {
    exit_code = Fail(kExitNotStarted, host::FailureText(*options.inputs, file, checked.result,
                                                        offset, options.size));
    return std::nullopt;
  }
  const std::vector<int> cut = tuneplay::PatternsPastTheEnd(checked.bytes, checked.layout);
  if (!cut.empty()) {
    std::fprintf(stderr, "tuneplay: %s\n", tuneplay::PastTheEndNote(file, cut).c_str());
  }
  return checked;
}

// --info: each FILE in turn ("file: NAME" before each when there are several); exit 1 when one
// of them does not read, the others still shown.
int Info(const tuneplay::Options& options) {
  int exit_code = kExitPlayed;
  for (const std::string& file : options.files) {
    int failed = kExitPlayed;
    const std::optional<tuneplay::CheckedTune> checked = CheckInput(options, file, failed);
    if (!checked) {
      exit_code = failed;
      continue;
    }
    if (options.files.size() > 1) {
      if (&file != &options.files.front()) std::fputc('\n', stdout);
      std::printf("file: %s\n", formats::Printable(file).c_str());
    }
    tuneplay::PrintTuneInfo(stdout, checked->bytes, checked->layout);
  }
  return exit_code;
}

// A WAV or a VGM is binary: on a terminal it would be noise and escape sequences, so it is
// refused there, as gzip refuses to write compressed data to one.
bool BinaryToTerminal(const tuneplay::Options& options, std::string& error) {
  if (!::isatty(STDOUT_FILENO)) return false;
  for (const auto& [option, path] : {std::pair{"--wav", &options.wav}, {"--vgm", &options.vgm}}) {
    if (*path && **path == "-") {
      error = std::string(option) + " -: will not write binary data to a terminal";
      return true;
    }
  }
  return false;
}

// Opens the output at `path` when one is asked for: before the run, so that a path that cannot
// be written ends it before anything plays. Nothing reaches the output unless the tune starts;
// a file's temporary is removed when it is not committed.
bool OpenOutput(const std::optional<std::string>& path, formats::SafeOutput& out,
                std::string& error) {
  return !path || out.Open(*path, error);
}

// When the playing ends, as the options bound it: the loops (with the fade), else --ticks, else
// --seconds (10 s without any).
playback::SessionBounds BoundsOf(const tuneplay::Options& options) {
  playback::SessionBounds bounds;
  bounds.loops = options.loops;
  bounds.ticks = options.ticks;
  if (options.loops) {
    bounds.play_ms = options.play_ms;
  } else if (!options.ticks) {
    bounds.play_ms = options.play_ms.value_or(tuneplay::kDefaultPlayMs);
  }
  return bounds;
}

// The WAV streamed as it is rendered: its header first, from the span's length, then the samples
// a block at a time (memory stays the same for any length). At the native rate the session's
// samples as they are; at --rate the session's stream through the polyphase resampler
// (playback/pcm_stream.h), round(length x rate) samples, the filter's tail included.
void StreamWav(playback::Session& session, uint64_t length_ns, uint32_t rate,
               formats::SafeOutput& out) {
  constexpr size_t kBlock = 16'384;
  std::vector<int16_t> block(kBlock);
  if (rate == 0) {
    out.Write(formats::WavHeader(playback::CountAtRate(length_ns, formats::kNativeRateHeaderHz),
                                 formats::kNativeRateHeaderHz));
    size_t made = 0;
    while ((made = session.Render(block)) > 0) {
      out.Write(formats::RawImage(std::span(block).first(made)));
    }
    return;
  }
  out.Write(formats::WavHeader(playback::CountAtRate(length_ns, rate), rate));
  playback::PcmStream stream(session, rate);
  std::vector<float> resampled(kBlock);
  size_t made = 0;
  while ((made = stream.Render(resampled)) > 0) {
    std::transform(resampled.begin(), resampled.begin() + static_cast<std::ptrdiff_t>(made),
                   block.begin(), playback::ToSample16);
    out.Write(formats::RawImage(std::span(block).first(made)));
  }
}

int PlayOffline(const tuneplay::Options& options) {
  std::string error;
  if (BinaryToTerminal(options, error)) return Fail(kExitNotStarted, error);
  int not_started = kExitNotStarted;
  const std::optional<tuneplay::CheckedTune> checked =
      CheckInput(options, options.file, not_started);
  if (!checked) return not_started;
  if (options.video) return tuneplay::RecordVideo(options, *checked, BoundsOf(options));
  formats::SafeOutput log_out, wav_out;
  tuneplay::VgmOutput vgm_out;
  if (!OpenOutput(options.log_writes, log_out, error) || !OpenOutput(options.wav, wav_out, error) ||
      (options.vgm && !vgm_out.Open(*options.vgm, error))) {
    return Fail(kExitNotStarted, error);
  }

  const playback::SessionTune tune{options.inputs,
                                   {options.file, options.OffsetOf(options.file), options.size},
                                   options.has_chip};
  const playback::SessionBounds bounds = BoundsOf(options);
  const formats::Gd3Tag tag = tuneplay::TuneTag(options.file, checked->bytes);
  // A WAV's header holds its length, and a VGM's that must come first its size: the run is
  // played once without a sound first (the machine alone, fast), for the span's length and the
  // VGM's header.
  std::optional<uint64_t> length_ns;
  std::optional<std::vector<uint8_t>> vgm_header;
  const bool vgm_header_first = options.vgm && tuneplay::VgmHeaderComesFirst(*options.vgm);
  if (options.wav || vgm_header_first) {
    playback::Session measure(tune, bounds);
    tuneplay::VgmHeaderOf counted;
    if (vgm_header_first) {
      measure.OnChipWrite([&counted](uint8_t reg, uint8_t value, uint64_t sample) {
        counted.RecordSpan(reg, value, sample);
      });
    }
    if (measure.Result() == player::kTunePlays) {
      length_ns = measure.PlayToEnd();
      if (vgm_header_first) vgm_header = counted.Finish(*length_ns, tag);
    }
  }

  uint64_t ticks_begun = 0;
  tuneplay::WriteLog log(0x388, [&] { return ticks_begun; });
  playback::SessionTaps taps;
  if (options.log_writes) {
    taps.port_write = [&](uint16_t port, uint8_t value, uint64_t ticks) {
      ticks_begun = ticks;
      log.OnPortWrite(port, value);
    };
  }
  playback::Session session(tune, bounds, taps);
  if (session.Result() != player::kTunePlays) {
    return Fail(kExitNotStarted, host::FailureText(*options.inputs, options.file, session.Result(),
                                                   options.OffsetOf(options.file), options.size));
  }
  if (options.log_writes) log.StreamTo(log_out.stream());
  if (options.vgm) {
    vgm_out.Begin(vgm_header);
    session.OnChipWrite([&vgm_out](uint8_t reg, uint8_t value, uint64_t sample) {
      vgm_out.RecordSpan(reg, value, sample);
    });
  }
  try {
    if (options.wav) {
      StreamWav(session, *length_ns, options.rate_hz.value_or(0), wav_out);
    } else {
      length_ns = session.PlayToEnd();
    }
    if (options.vgm && !vgm_out.Finish(*length_ns, tag, error)) return Fail(kExitNotStarted, error);
  } catch (const std::bad_alloc&) {
    throw;  // out of memory is the same in every tool (tools/common/tool_main.h)
  } catch (const std::exception& e) {
    return Fail(kExitNotStarted, e.what());
  }
  const int machine_exit_code = session.Finish();  // the exit hook's writes reach the log
  // The outputs of one run: all of them in place, or none.
  formats::SafeOutput* const outputs[] = {&log_out, &wav_out, &vgm_out.output()};
  if (!formats::CommitTogether(outputs, error)) return Fail(kExitNotStarted, error);
  if (machine_exit_code != 0) {
    return Fail(kExitNotStarted,
                "the program ended with exit code " + std::to_string(machine_exit_code));
  }
  return kExitPlayed;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  tuneplay::Options options;
  std::string error;
  if (!tuneplay::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    return tools_common::UsageError(tuneplay::kProgram, error);
  }
  if (options.help) return tools_common::PrintHelp(tuneplay::kHelp);
  if (options.version) return tools_common::PrintVersion(tuneplay::kProgram);
  // FILEs that can be read only once are read now, and an intro's own file plays its tune.
  options.inputs = std::make_shared<tuneplay::InputFiles>(options.files, options.offset);
  if (!options.offset_given) {
    for (const std::string& file : options.files) {
      if (const std::optional<int32_t> offset = tuneplay::EmbeddedTuneOffsetOf(file)) {
        options.tune_offsets[file] = *offset;
      }
    }
  }
  if (options.info) return Info(options);
  if (tuneplay::PlaysInRealTime(options)) {
    // The notes come before the status screen; a FILE that does not start says why at the end.
    for (const std::string& file : options.files) {
      const tuneplay::CheckedTune checked =
          tuneplay::CheckTune(*options.inputs, file, options.OffsetOf(file), options.size);
      const std::vector<int> cut = tuneplay::PatternsPastTheEnd(checked.bytes, checked.layout);
      if (!cut.empty()) {
        std::fprintf(stderr, "tuneplay: %s\n", tuneplay::PastTheEndNote(file, cut).c_str());
      }
    }
    return tuneplay::PlayInRealTime(options);
  }
  return PlayOffline(options);
}

int main(int argc, char** argv) {
  return tools_common::RunTool(tuneplay::kProgram, argc, argv, ToolMain);
}
