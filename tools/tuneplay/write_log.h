// The --log-writes record: every OPL register write at the ports, one line each,
// "TICK REG VALUE" with TICK the PlayerTick calls begun so far and REG and VALUE two lowercase
// hex digits ("12 b3 2e"). The index write to the chip's port names the register; the value
// write to the port above it completes the line, whether or not a chip answers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace tuneplay {

class WriteLog {
 public:
  WriteLog(std::FILE* out, uint16_t opl_port, std::function<uint64_t()> ticks_begun)
      : out_(out), opl_port_(opl_port), ticks_begun_(std::move(ticks_begun)) {}

  // Feed every port write of the machine.
  void OnPortWrite(uint16_t port, uint8_t value) {
    if (port == opl_port_) {
      index_ = value;
    } else if (port == opl_port_ + 1) {
      std::fprintf(out_, "%llu %02x %02x\n", static_cast<unsigned long long>(ticks_begun_()),
                   index_, value);
    }
  }

 private:
  std::FILE* out_;
  uint16_t opl_port_;
  std::function<uint64_t()> ticks_begun_;
  uint8_t index_ = 0;
};

}  // namespace tuneplay
