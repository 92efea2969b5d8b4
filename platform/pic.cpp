#include "platform/pic.h"

namespace platform {

void Pic::WriteCommand(uint8_t value) {
  if (value == kNonSpecificEoi || value == kSpecificEoiLevel0) {
    in_service_ = false;  // IRQ 0 is the only level the machine raises
    ++eois_;
  }
}

}  // namespace platform
