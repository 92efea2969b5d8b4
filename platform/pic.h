// The master 8259A programmable interrupt controller, as far as IRQ 0 (the timer) needs it.
//
//   20h (W)  OCW2: 0x20 non-specific EOI (clears the highest in-service level, here IRQ 0);
//            0x60 specific EOI for level 0. Initialisation words (bit 4 set) are ignored.
//   20h (R)  0
//   21h (RW) interrupt mask register; bit 0 set keeps IRQ 0 from being delivered
//
// IRQ 0 has one request latch (the IRR bit): edges that arrive while a request is already
// pending are lost, as on the real chip. A pending request is delivered when the processor's
// interrupt flag is set and IRQ 0 is not in service; delivery moves it from request to
// in-service, and only an EOI clears in-service again.
#pragma once

#include <cstdint>

namespace platform {

class Pic {
 public:
  void WriteCommand(uint8_t value);
  uint8_t ReadMask() const { return mask_; }
  void WriteMask(uint8_t value) { mask_ = value; }

  void RequestIrq0() { requested_ = true; }
  bool Irq0Deliverable() const { return requested_ && !in_service_ && !(mask_ & 0x01); }
  void AcknowledgeIrq0() {  // the processor takes the interrupt
    requested_ = false;
    in_service_ = true;
    ++deliveries_;
  }

  bool Irq0Requested() const { return requested_; }
  bool Irq0InService() const { return in_service_; }
  uint64_t Deliveries() const { return deliveries_; }
  uint64_t EndOfInterrupts() const { return eois_; }

  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kMaskPort = 0x21;
  static constexpr uint8_t kNonSpecificEoi = 0x20;

 private:
  static constexpr uint8_t kSpecificEoiLevel0 = 0x60;

  bool requested_ = false;
  bool in_service_ = false;
  uint8_t mask_ = 0x00;
  uint64_t deliveries_ = 0;
  uint64_t eois_ = 0;
};

}  // namespace platform
