#include "tools/tuneplay/video_run.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/video_writer.h"
#include "host/failure_reason.h"
#include "host/record/music_video.h"
#include "playback/messages.h"
#include "tools/common/progress_bar.h"

namespace tuneplay {

using playback::Fail;
using playback::kExitNotStarted;
using playback::kExitPlayed;

namespace {

// "tuneplay: FILE: reason (result N)" for a session whose tune did not start.
int NotStarted(const Options& options, player::PlayResult result) {
  return Fail(kExitNotStarted, host::FailureText(*options.inputs, options.file, result,
                                                 options.OffsetOf(options.file), options.size));
}

}  // namespace

int RecordVideo(const Options& options, const CheckedTune& checked,
                const playback::SessionBounds& bounds) {
  const playback::SessionTune tune{options.inputs,
                                   {options.file, options.OffsetOf(options.file), options.size},
                                   options.has_chip};
  // The span's length first, from a run of the machine alone (fast): the number of pictures, and
  // so the progress bar's end.
  uint64_t length_ns = 0;
  {
    playback::Session measure(tune, bounds);
    if (measure.Result() != player::kTunePlays) return NotStarted(options, measure.Result());
    length_ns = measure.PlayToEnd();
  }
  // A video holds at least one picture: a playing that ends before the first has none to show.
  if (host::MusicVideoFrames(length_ns) == 0) {
    return Fail(kExitNotStarted, "--video: the playing ends before the first picture (" +
                                     std::to_string(length_ns / 1'000'000) + " ms)");
  }
  std::string error;
  formats::VideoWriter writer;
  if (!writer.Open(*options.video, host::MusicVideoOptions(), error)) {
    return Fail(kExitNotStarted, error);
  }
  playback::Session session(tune, bounds);
  if (session.Result() != player::kTunePlays) return NotStarted(options, session.Result());
  tools_common::ProgressBar progress(stderr, host::MusicVideoFrames(length_ns), "pictures");
  const std::string name = std::filesystem::path(options.file).filename().string();
  const bool written = host::WriteMusicVideo(
      session, length_ns, name, checked.bytes, writer,
      [&progress](uint64_t frames) { progress.Update(frames); }, error);
  progress.Close();
  if (!written) return Fail(kExitNotStarted, error);
  const int machine_exit_code = session.Finish();
  if (machine_exit_code != 0) {
    return Fail(kExitNotStarted,
                "the program ended with exit code " + std::to_string(machine_exit_code));
  }
  return kExitPlayed;
}

}  // namespace tuneplay
