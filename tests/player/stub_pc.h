// A bare bus for the chip driver's port-level tests: it records every port access and answers
// reads of the OPL2 status port from a script. Nothing else of the PC is there.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "tests/support/null_pc.h"

namespace player_test {

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess&) const = default;
};

class StubPc final : public test_support::NullPc {
 public:
  std::vector<PortAccess> accesses;
  std::deque<uint8_t> status_script;  // answers to reads of port 0x388, then 0x00
  uint32_t delayed_ms = 0;

  uint8_t In(uint16_t port) override {
    uint8_t value = 0;
    if (!status_script.empty()) {
      value = status_script.front();
      status_script.pop_front();
    }
    accesses.push_back({false, port, value});
    return value;
  }
  void Out(uint16_t port, uint8_t value) override { accesses.push_back({true, port, value}); }
  void Delay(uint16_t ms) override { delayed_ms += ms; }
};

}  // namespace player_test
