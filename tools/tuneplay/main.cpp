// tuneplay: plays RAD 1.0 tunes through the player's public operations on the emulated PC.
// In real time through the default audio device (realtime_run.h) unless an output option
// (--log-writes, --wav, --vgm) or --offline asks for the offline mode: virtual clock, no audio
// device. Exit status 0 when the tune played, 1 when it did not start (one line naming the file,
// the reason and the result), there is no audio device or an output could not be written, 2 for
// bad arguments, 128 + N after signal N in real time.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "formats/safe_output.h"
#include "formats/vgm.h"
#include "formats/wav.h"
#include "host/opl_recorder.h"
#include "player/tune_format.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"
#include "tools/tuneplay/messages.h"
#include "tools/tuneplay/offline_run.h"
#include "tools/tuneplay/realtime_run.h"
#include "tools/tuneplay/tune_info.h"
#include "tools/tuneplay/tuneplay_options.h"
#include "tools/tuneplay/write_log.h"

namespace {

using tuneplay::Fail;
using tuneplay::kExitNotStarted;
using tuneplay::kExitPlayed;

int Info(const tuneplay::Options& options) {
  std::vector<uint8_t> tune;
  const player::PlayResult read =
      tuneplay::ReadTuneRange(options.file, options.offset, options.size, tune);
  const auto failure = [&](player::PlayResult result) {
    return tuneplay::ResultFailure(options.file, result, options.offset, options.size);
  };
  if (read != player::kTunePlays) return failure(read);
  const player::TuneLayout layout = player::WalkTune(tune);
  const player::PlayResult walked = player::WalkResult(layout.status);
  if (walked != player::kTunePlays) return failure(walked);
  tuneplay::PrintTuneInfo(stdout, tune, layout);
  return kExitPlayed;
}

// Opens the output at `path` when one is asked for: before the run, so that a path that cannot
// be written ends it before anything plays. Nothing reaches the output unless the tune starts;
// a file's temporary is removed when it is not committed.
bool OpenOutput(const std::optional<std::string>& path, formats::SafeOutput& out,
                std::string& error) {
  return !path || out.Open(*path, error);
}

int PlayOffline(const tuneplay::Options& options) {
  std::string error;
  formats::SafeOutput log_out, wav_out, vgm_out;
  if (!OpenOutput(options.log_writes, log_out, error) || !OpenOutput(options.wav, wav_out, error) ||
      !OpenOutput(options.vgm, vgm_out, error)) {
    return Fail(kExitNotStarted, error);
  }

  uint64_t ticks_begun = 0;
  tuneplay::WriteLog log(0x388, [&] { return ticks_begun; });
  host::OplRecorder recorder;
  bool playing_ended = false;
  tuneplay::RunTaps taps;
  if (options.log_writes) {
    taps.port_write = [&](uint16_t port, uint8_t value, uint64_t ticks) {
      ticks_begun = ticks;
      log.OnPortWrite(port, value);
    };
  }
  if (options.wav || options.vgm) {
    // The sound ends with the playing; the exit hook's reset that follows is no part of it.
    taps.opl_write = [&](uint8_t reg, uint8_t value, platform::EmuTime time) {
      if (!playing_ended) recorder.Record(reg, value, time);
    };
  }
  taps.started = [&] {
    if (options.log_writes) log.StreamTo(log_out.stream());
  };
  taps.ended = [&] { playing_ended = true; };
  const tuneplay::RunOutcome outcome = tuneplay::RunOffline(options, taps);
  if (outcome.result != player::kTunePlays) {
    return tuneplay::ResultFailure(options.file, outcome.result, options.offset, options.size);
  }

  const uint64_t length_ns = outcome.stop_time - outcome.start_time;
  try {
    if (options.wav) {
      const uint32_t rate = options.rate_hz.value_or(0);
      const std::vector<uint8_t> wav =
          formats::WavImage(recorder.RenderSpan(outcome.start_time, length_ns, rate),
                            rate != 0 ? rate : formats::kNativeRateHeaderHz);
      wav_out.Write(wav);
    }
    if (options.vgm) {
      const formats::Gd3Tag tag = tuneplay::TuneTag(options.file, options.offset, options.size);
      const std::vector<uint8_t> vgm = formats::VgmFileBytes(
          *options.vgm, recorder.VgmImageOfSpan(outcome.start_time, length_ns, tag));
      vgm_out.Write(vgm);
    }
  } catch (const std::bad_alloc&) {
    throw;  // out of memory is the same in every tool (tools/common/tool_main.h)
  } catch (const std::exception& e) {
    return Fail(kExitNotStarted, e.what());
  }
  // The outputs of one run: all of them in place, or none.
  formats::SafeOutput* const outputs[] = {&log_out, &wav_out, &vgm_out};
  if (!formats::CommitTogether(outputs, error)) return Fail(kExitNotStarted, error);
  if (outcome.machine_exit_code != 0) {
    return Fail(kExitNotStarted,
                "the program ended with exit code " + std::to_string(outcome.machine_exit_code));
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
  if (options.info) return Info(options);
  if (tuneplay::PlaysInRealTime(options)) return tuneplay::PlayInRealTime(options);
  return PlayOffline(options);
}

int main(int argc, char** argv) {
  return tools_common::RunTool(tuneplay::kProgram, argc, argv, ToolMain);
}
