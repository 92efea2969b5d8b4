// kyrn-intro-capture's command line, which the capture page reads too (its options in the
// page's fragment, its messages in the same words):
//   kyrn-intro-capture [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] [--refreshes N]
//   OUTDIR
#pragma once

#include <string>
#include <vector>

#include "host/scripted_run_options.h"

namespace host {

// The script's options; the run is switched off at RefreshLimit() always, and a key or a break
// must come at or before it.
struct CaptureOptions : ScriptedRunOptions {
  std::string out_dir;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name ("--" ends the options). False, with a one-line
// reason, on a bad one, and for a key or a break past the refresh limit.
bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions& options,
                         std::string& error);

}  // namespace host
