// The status board as the status line reads it: each status is shown once its sound is heard,
// with the FILE it belongs to, while the plain lines take the newest at once.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tools/tuneplay/status_board.h"

namespace tuneplay_live_test {
namespace {

using playback::Status;
using std::chrono::milliseconds;
using tuneplay::StatusBoard;

Status AtLine(uint8_t line) {
  Status status;
  status.line = line;
  return status;
}

TEST(StatusBoardTest, ShowsEachStatusOnceItIsHeard) {
  StatusBoard board(milliseconds(90));
  const StatusBoard::Clock::time_point start{};
  int new_files = 0;
  board.OnNewFile([&new_files] { ++new_files; });
  board.Publish(AtLine(1), "a.rad", start);
  board.Publish(AtLine(2), "a.rad", start + milliseconds(20));
  board.Publish(AtLine(0), "b.rad", start + milliseconds(40));
  EXPECT_EQ(new_files, 2);

  std::string file;
  EXPECT_FALSE(board.TakeHeard(file, start + milliseconds(89)));  // nothing heard yet
  struct Case {
    int at_ms;
    uint8_t line;
    const char* file;
  };
  for (const Case& c : {Case{90, 1, "a.rad"}, Case{125, 2, "a.rad"}, Case{129, 2, "a.rad"},
                        Case{130, 0, "b.rad"}, Case{500, 0, "b.rad"}}) {
    const std::optional<Status> heard = board.TakeHeard(file, start + milliseconds(c.at_ms));
    ASSERT_TRUE(heard) << c.at_ms;
    EXPECT_EQ(heard->line, c.line) << c.at_ms;
    EXPECT_EQ(file, c.file) << c.at_ms;
  }
}

// A meter drawn now and then sees the loudest of all the statuses heard since it last looked.
TEST(StatusBoardTest, PeaksAreTheLargestHeardSinceTheLastTake) {
  StatusBoard board(milliseconds(10));
  const StatusBoard::Clock::time_point start{};
  const auto with_peaks = [](float first, float last) {
    Status status;
    status.channels[0].peak = first;
    status.channels[8].peak = last;
    return status;
  };
  board.Publish(with_peaks(0.5f, 0.1f), "a.rad", start);
  board.Publish(with_peaks(0.2f, 0.3f), "a.rad", start + milliseconds(5));
  board.Publish(with_peaks(0.1f, 0.2f), "a.rad", start + milliseconds(10));
  board.Publish(with_peaks(0.9f, 0.0f), "a.rad", start + milliseconds(15));
  std::string file;
  std::optional<Status> heard = board.TakeHeard(file, start + milliseconds(20));
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->channels[0].peak, 0.5f);  // of the three heard by then
  EXPECT_EQ(heard->channels[8].peak, 0.3f);
  heard = board.TakeHeard(file, start + milliseconds(21));  // nothing new: the newest's own
  EXPECT_EQ(heard->channels[0].peak, 0.1f);
  heard = board.TakeHeard(file, start + milliseconds(30));
  EXPECT_EQ(heard->channels[0].peak, 0.9f);
  EXPECT_EQ(heard->channels[8].peak, 0.0f);
}

TEST(StatusBoardTest, TakeGivesTheNewestAtOnce) {
  StatusBoard board(milliseconds(90));
  std::string file;
  EXPECT_FALSE(board.Take(file));
  board.Publish(AtLine(1), "a.rad");
  board.Publish(AtLine(7), "b.rad");
  const std::optional<Status> newest = board.Take(file);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->line, 7);
  EXPECT_EQ(file, "b.rad");
  EXPECT_FALSE(board.TakeHeard(file));  // not heard for another 90 ms
}

TEST(StatusBoardTest, AHeldUpReaderFindsTheQueueKeptShort) {
  // A reader that does not come for a long while: what it finds is still the newest heard.
  StatusBoard board(milliseconds(90));
  const StatusBoard::Clock::time_point start{};
  for (int i = 0; i < 10'000; ++i) {
    board.Publish(AtLine(static_cast<uint8_t>(i % 64)), "a.rad", start + milliseconds(i));
  }
  std::string file;
  const std::optional<Status> heard = board.TakeHeard(file, start + milliseconds(20'000));
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->line, 9'999 % 64);
}

}  // namespace
}  // namespace tuneplay_live_test
