// The window's Ctrl+F5: the frame shown, as an indexed PNG with the monitor's pixel aspect, under
// the first free PREFIX-NNNN.png in the current folder, through the safe writer.
#pragma once

#include <string>

#include "host/frame_store.h"

namespace host {

// Saves `frame` and returns the line that tells the user what became of it ("Ctrl+F5: saved the
// picture as kyrn-intro-0001.png", or why not: text mode, no free name, a failed write).
std::string SaveScreenshot(const Frame& frame, const std::string& file_prefix);

}  // namespace host
