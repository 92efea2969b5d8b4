// tuneplay's real-time mode: the tunes play through the default audio device, which pulls each
// buffer from the playback layer's live playback (playback/live_playback.h: a Session per FILE,
// rendered when the device asks), with a status line on the terminal, shown as it is heard, and
// keys to quit, pause, seek, move the volume and go to the next or previous FILE. Ctrl-C,
// SIGTERM, SIGHUP and SIGQUIT end the run through the same path, so the terminal is always given
// back.
//
// Without a terminal on standard input and output it plays all the same, with no key handling
// and one plain line on standard output in place of the status display.
#pragma once

#include "tools/tuneplay/tuneplay_options.h"

namespace tuneplay {

// Plays the tune and returns the exit status: 0 played (ended by a key or after --loops), 1 it
// did not start or there is no audio device (one line on standard error), 128 + N after signal N
// (Ctrl-C typed at the terminal counts as SIGINT).
int PlayInRealTime(const Options& options);

}  // namespace tuneplay
