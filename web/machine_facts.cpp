// The machine's facts that the pages' JavaScript needs, taken from their homes so that nothing
// in web/*.js or web/*.html types them again: the mode 0x13 picture's size, the monitor's shape
// and the chip's native rate (the AudioContext runs at it), and its channels (tuneplay's page
// has a scope and a meter for each).
#include <emscripten.h>

#include "host/picture_layout.h"
#include "platform/memory.h"
#include "platform/opl2/opl2_chip.h"
#include "platform/opl2/opl2_timing.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int kyrn_picture_columns() {
  return platform::kGraphicsColumns;
}

EMSCRIPTEN_KEEPALIVE int kyrn_picture_rows() {
  return platform::kGraphicsRows;
}

// Width over height of the picture on the PC's 4:3 monitor.
EMSCRIPTEN_KEEPALIVE double kyrn_monitor_aspect() {
  return host::kMonitorAspect;
}

EMSCRIPTEN_KEEPALIVE double kyrn_chip_rate_hz() {
  return platform::opl2::kNativeRateHz;
}

EMSCRIPTEN_KEEPALIVE int kyrn_chip_channels() {
  return platform::opl2::kChannelCount;
}

}  // extern "C"
