// tuneplay: plays a RAD 1.0 tune through the player's public operations on the emulated PC.
// Offline mode (any of --ticks, --seconds, --log-writes, --wav, --vgm): virtual clock, no audio
// device. Otherwise in real time through the default audio device (realtime_run.h). Exit status
// 0 when the tune played, 1 when it did not start (one line naming the result), there is no audio
// device or a file could not be read or written, 2 for bad arguments.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "player/tune_format.h"
#include "host/opl_recorder.h"
#include "formats/safe_output.h"
#include "formats/wav.h"
#include "tools/tuneplay/messages.h"
#include "tools/tuneplay/offline_run.h"
#include "tools/tuneplay/realtime_run.h"
#include "tools/tuneplay/tune_info.h"
#include "tools/tuneplay/tuneplay_options.h"
#include "tools/tuneplay/write_log.h"

namespace {

using tuneplay::Fail;
using tuneplay::kExitBadArguments;
using tuneplay::kExitNotStarted;
using tuneplay::kExitPlayed;
using tuneplay::ResultFailure;

int Info(const tuneplay::Options& options) {
  std::vector<uint8_t> tune;
  const player::PlayResult read =
      tuneplay::ReadTuneRange(options.file, options.offset, options.size, tune);
  if (read != player::kTunePlays) return ResultFailure(read);
  const player::TuneLayout layout = player::WalkTune(tune);
  const player::PlayResult walked = player::WalkResult(layout.status);
  if (walked != player::kTunePlays) return ResultFailure(walked);
  tuneplay::PrintTuneInfo(stdout, tune, layout);
  return kExitPlayed;
}

}  // namespace

int main(int argc, char** argv) {
  tuneplay::Options options;
  std::string error;
  if (!tuneplay::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "tuneplay: %s\n%s\n", error.c_str(), tuneplay::kUsage);
    return kExitBadArguments;
  }
  if (options.help) {
    std::printf("%s\n", tuneplay::kHelp);
    return kExitPlayed;
  }
  if (options.info) return Info(options);
  if (tuneplay::PlaysInRealTime(options)) return tuneplay::PlayInRealTime(options);

  formats::SafeOutput log_file;
  std::optional<tuneplay::WriteLog> log;
  uint64_t ticks_begun = 0;
  if (options.log_writes) {
    if (!log_file.Open(*options.log_writes, error)) return Fail(kExitBadArguments, error);
    log.emplace(log_file.stream(), 0x388, [&] { return ticks_begun; });
  }

  // Prove before the run that the sound files can be written where they are asked for: a
  // temporary file is made beside each and removed. The sound files are whole files written
  // after the run, so a device or a pipe, which a probe could not open and close unnoticed, is
  // refused.
  for (const auto& path : {options.wav, options.vgm}) {
    if (!path) continue;
    if (!formats::ReplacesWholeFile(*path)) {
      return Fail(kExitBadArguments, "cannot write " + *path + ": not a regular file");
    }
    formats::SafeOutput probe;
    if (!probe.Open(*path, error)) return Fail(kExitBadArguments, error);
  }

  tuneplay::RunTaps taps;
  if (log) {
    taps.port_write = [&](uint16_t port, uint8_t value, uint64_t ticks) {
      ticks_begun = ticks;
      log->OnPortWrite(port, value);
    };
  }
  host::OplRecorder recorder;
  if (options.wav || options.vgm) {
    taps.opl_write = [&](uint8_t reg, uint8_t value, platform::EmuTime time) {
      recorder.Record(reg, value, time);
    };
  }
  const tuneplay::RunOutcome outcome = tuneplay::RunOffline(options, taps);

  if (log && !log_file.Commit(error)) return Fail(kExitNotStarted, error);
  try {
    if (options.wav) recorder.WriteWav(*options.wav, outcome.end_time, options.rate_hz.value_or(0));
    if (options.vgm) recorder.WriteVgm(*options.vgm, outcome.end_time);
  } catch (const formats::AudioError& e) {
    return Fail(kExitNotStarted, e.what());
  }
  if (outcome.result != player::kTunePlays) return ResultFailure(outcome.result);
  if (outcome.machine_exit_code != 0) {
    return Fail(kExitNotStarted,
                "the program ended with exit code " + std::to_string(outcome.machine_exit_code));
  }
  return kExitPlayed;
}
