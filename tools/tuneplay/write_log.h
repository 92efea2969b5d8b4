// The --log-writes record: every OPL register write at the ports, one line each,
// "TICK REG VALUE" with TICK the PlayerTick calls begun so far and REG and VALUE two lowercase
// hex digits ("12 b3 2e"). The index write to the chip's port names the register; the value
// write to the port above it completes the line, whether or not a chip answers.
//
// Until StreamTo names the output the lines are kept: the log is written only once the tune has
// started, so that a tune that does not start leaves nothing behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace tuneplay {

class WriteLog {
 public:
  WriteLog(uint16_t opl_port, std::function<uint64_t()> ticks_begun)
      : opl_port_(opl_port), ticks_begun_(std::move(ticks_begun)) {}

  // From now on the lines go to `out`, the ones kept so far first.
  void StreamTo(std::FILE* out) {
    out_ = out;
    std::fwrite(kept_.data(), 1, kept_.size(), out_);
    kept_.clear();
    kept_.shrink_to_fit();
  }

  // Feed every port write of the machine.
  void OnPortWrite(uint16_t port, uint8_t value) {
    if (port == opl_port_) {
      index_ = value;
    } else if (port == opl_port_ + 1) {
      char line[48];
      const int length =
          std::snprintf(line, sizeof line, "%llu %02x %02x\n",
                        static_cast<unsigned long long>(ticks_begun_()), index_, value);
      if (out_ != nullptr) {
        std::fwrite(line, 1, static_cast<size_t>(length), out_);
      } else {
        kept_.append(line, static_cast<size_t>(length));
      }
    }
  }

 private:
  std::FILE* out_ = nullptr;
  std::string kept_;
  uint16_t opl_port_;
  std::function<uint64_t()> ticks_begun_;
  uint8_t index_ = 0;
};

}  // namespace tuneplay
