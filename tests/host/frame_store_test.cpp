// What changed between two frames, in tiles: pixels, palette entries on screen, the mode; and
// the store that hands frames on.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "host/frame_store.h"
#include "platform/machine.h"
#include "platform/vga_timing.h"

namespace host {
namespace {

// A host that paces its drawing by kRefreshPeriod stays with the machine's retraces: over an
// hour of refreshes it is off by less than half a nanosecond a refresh.
TEST(RefreshPeriod, KeepsPaceWithTheMachinesRetraces) {
  constexpr uint64_t kRefreshes = 70 * 3'600;
  const uint64_t machine =
      platform::VgaTiming::RetraceStart(kRefreshes + 1) - platform::VgaTiming::RetraceStart(1);
  const uint64_t host = static_cast<uint64_t>(kRefreshPeriod.count()) * kRefreshes;
  EXPECT_LE(host > machine ? host - machine : machine - host, kRefreshes / 2);
}

Frame Picture() {
  Frame frame;
  frame.refresh = 1;
  frame.video_mode = kGraphicsMode;
  for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = i % 320 < 160 ? 1 : 2;
  return frame;
}

// A change to a frame, and the rects it should give.
struct Case {
  const char* what;
  void (*change)(Frame&);
  std::vector<Rect> expected;
};

// The next refresh: `before` with `change` made.
Frame Next(const Frame& before, const Case& c) {
  Frame after = before;
  ++after.refresh;
  c.change(after);
  return after;
}

// Every tile row of the picture's left half: what a colour shown only there changes.
std::vector<Rect> LeftHalfRows() {
  std::vector<Rect> rows;
  for (int y = 0; y < 200; y += 4) rows.push_back({0, y, 160, 4});
  return rows;
}

TEST(ChangedTiles, PixelsAndPaletteEntriesOnScreenMarkTheirTiles) {
  const Frame before = Picture();
  const Case cases[] = {
      {"nothing", [](Frame&) {}, {}},
      {"one pixel", [](Frame& f) { f.pixels[17 * 320 + 33] = 9; }, {{32, 16, 8, 4}}},
      {"the last pixel", [](Frame& f) { f.pixels[199 * 320 + 319] = 9; }, {{312, 196, 8, 4}}},
      {"two neighbours join", [](Frame& f) { f.pixels[7] = f.pixels[8] = 9; }, {{0, 0, 16, 4}}},
      {"two rows apart",
       [](Frame& f) { f.pixels[3 * 320] = f.pixels[4 * 320] = 9; },
       {{0, 0, 8, 4}, {0, 4, 8, 4}}},
      {"an entry nobody shows", [](Frame& f) { f.dac[7 * 3] = 40; }, {}},
      {"the left half's colour", [](Frame& f) { f.dac[1 * 3 + 2] = 40; }, LeftHalfRows()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangedTiles::Between(before, Next(before, c)).Rects(), c.expected) << c.what;
  }
}

// The same runs cut to the changed pixels: what the window scales and sends.
TEST(ChangedTiles, PixelRectsHoldOnlyTheChangedPixelsOfEachRun) {
  const Frame before = Picture();
  const Case cases[] = {
      {"one pixel", [](Frame& f) { f.pixels[17 * 320 + 33] = 9; }, {{33, 17, 1, 1}}},
      {"the last pixel", [](Frame& f) { f.pixels[199 * 320 + 319] = 9; }, {{319, 199, 1, 1}}},
      {"a tile's first and last pixels",
       [](Frame& f) { f.pixels[2 * 320 + 40] = f.pixels[2 * 320 + 47] = 9; },
       {{40, 2, 8, 1}}},
      {"two pixels in neighbouring tiles, rows apart",
       [](Frame& f) { f.pixels[1 * 320 + 6] = f.pixels[3 * 320 + 9] = 9; },
       {{6, 1, 4, 3}}},
      {"a row apart across tile rows",
       [](Frame& f) { f.pixels[3 * 320 + 2] = f.pixels[4 * 320 + 2] = 9; },
       {{2, 3, 1, 1}, {2, 4, 1, 1}}},
      {"the left half's colour", [](Frame& f) { f.dac[1 * 3 + 2] = 40; }, LeftHalfRows()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangedTiles::Between(before, Next(before, c)).PixelRects(), c.expected) << c.what;
  }
  EXPECT_EQ(ChangedTiles::All().PixelRects(), ChangedTiles::All().Rects());
}

TEST(ChangedTiles, AFirstFrameOrANewModeChangesEverything) {
  const Frame before = Picture();
  Frame text = before;
  text.video_mode = 0x03;
  for (const auto& [from, to] : {std::pair{Frame{}, before}, std::pair{before, text}}) {
    const ChangedTiles tiles = ChangedTiles::Between(from, to);
    ASSERT_EQ(tiles.Rects().size(), 50u);
    EXPECT_EQ(tiles.Rects()[0], (Rect{0, 0, 320, 4}));
  }
}

// The store hands frames on by swaps: a take gets the newest frame published, whole, once; the
// buffers handed back never come out again as if they were new.
TEST(FrameStore, ATakeGetsTheNewestFrameOnceAndNeverAnOlderOne) {
  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  platform::Machine machine(config);
  const std::span<uint8_t> screen = machine.Memory(0xA000, 0, 64'000);
  FrameStore store;
  Frame taken;
  EXPECT_FALSE(store.TakeIfNewer(taken));
  // Refreshes published between takes, and the one the take must give (0: none).
  const std::vector<std::pair<std::vector<uint64_t>, uint64_t>> steps = {
      {{1}, 1}, {{}, 0}, {{2, 3, 4}, 4}, {{}, 0}, {{5}, 5}, {{6, 7}, 7}, {{}, 0},
  };
  for (const auto& [published, expected] : steps) {
    for (const uint64_t refresh : published) {
      std::fill(screen.begin(), screen.end(), static_cast<uint8_t>(refresh));
      store.Publish(machine, refresh);
    }
    const uint64_t before = taken.refresh;
    EXPECT_EQ(store.TakeIfNewer(taken), expected != 0) << "after refresh " << before;
    const uint64_t shown = expected != 0 ? expected : before;
    ASSERT_EQ(taken.refresh, shown);
    EXPECT_EQ(std::count(taken.pixels.begin(), taken.pixels.end(), static_cast<uint8_t>(shown)),
              64'000);
  }
}

}  // namespace
}  // namespace host
