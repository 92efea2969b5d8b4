// --video: the tune as a video of its channels' scopes, its pattern and its description, with
// its sound (host/record/music_video.h), bounded as the other offline outputs are.
#pragma once

#include "playback/session.h"
#include "tools/tuneplay/tune_check.h"
#include "tools/tuneplay/tuneplay_options.h"

namespace tuneplay {

// Writes the video of `checked` (the tune of options.file, read and walked) to options.video,
// with a progress bar on standard error when it is a terminal. Returns the exit status.
int RecordVideo(const Options& options, const CheckedTune& checked,
                const playback::SessionBounds& bounds);

}  // namespace tuneplay
