// A front end that is only a sink of what the machine makes (the capture's shape: no input loop)
// attached and run on the virtual clock: every retrace in order, every chip write with its time,
// and no retraces at all for one that wants none.
#include "host/front_end.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/vga_timing.h"
#include "tests/platform/pc_helpers.h"

namespace host {
namespace {

class Sink final : public FrontEnd {
 public:
  explicit Sink(bool wants_refreshes) : wants_refreshes_(wants_refreshes) {}
  void OnRefresh(platform::Machine& machine, uint64_t refresh) override {
    refreshes.push_back(refresh);
    times.push_back(machine.Now());
  }
  bool WantsRefreshes() const override { return wants_refreshes_; }
  void OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) override {
    writes.emplace_back(reg, value, time);
  }

  std::vector<uint64_t> refreshes;
  std::vector<platform::EmuTime> times;
  std::vector<std::tuple<uint8_t, uint8_t, platform::EmuTime>> writes;

 private:
  bool wants_refreshes_;
};

TEST(FrontEnd, ASinkAloneRunsAttachedOnTheVirtualClock) {
  for (const bool wants_refreshes : {true, false}) {
    platform::Machine machine(platform::MachineConfig{});
    Sink sink(wants_refreshes);
    platform::EmuTime written_at = 0;
    const int exit_code = RunAttached(machine, sink, [&] {
      for (int i = 0; i < 3; ++i) platform::testing::WaitRetrace(machine);
      written_at = machine.Now();
      machine.Out(0x388, 0x20);
      machine.Out(0x389, 0x01);
    });
    EXPECT_EQ(exit_code, 0);
    if (wants_refreshes) {
      ASSERT_GE(sink.refreshes.size(), 3u);
      for (size_t i = 0; i < sink.refreshes.size(); ++i) {
        EXPECT_EQ(sink.refreshes[i], i + 1);
        EXPECT_GE(sink.times[i], platform::VgaTiming::RetraceStart(i + 1));
      }
    } else {
      EXPECT_TRUE(sink.refreshes.empty());
    }
    ASSERT_EQ(sink.writes.size(), 1u) << wants_refreshes;
    EXPECT_EQ(std::get<0>(sink.writes[0]), 0x20);
    EXPECT_EQ(std::get<1>(sink.writes[0]), 0x01);
    EXPECT_GE(std::get<2>(sink.writes[0]), written_at);
  }
}

}  // namespace
}  // namespace host
