/*
 * Numbers the retraces that begin in mode 0x13 and, at chosen numbers, presses keys or switches
 * the machine off.
 */
#include "host/record/capture_script.h"

#include "platform/memory.h"

namespace host {
namespace {

constexpr uint16_t kSpaceKeyWord = 0x3920;  // scan code 39h, character ' '

}  // namespace

uint64_t CaptureScript::CountRefresh(platform::Machine& machine, uint64_t& seen) const {
  if (machine.VideoMode() != platform::kGraphicsMode) return 0;
  ++seen;
  // With a limit of 3 the fourth refresh switches off, so the third runs its full length.
  if (refresh_limit && seen > *refresh_limit) machine.PowerOff(kStoppedExitCode);
  return seen;
}

void CaptureScript::PressKeys(platform::Machine& machine, uint64_t refresh) const {
  if (key_at == refresh) machine.PressKey(kSpaceKeyWord);
  if (break_at == refresh) machine.PressCtrlBreak();
}

}  // namespace host
