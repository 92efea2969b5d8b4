// What the program thread shows the host thread: the status and the FILE that plays, as they
// were when each was published and as they are heard.
//
// The music reaches the ear the audio path's latency after the machine plays it (about 90 ms
// with the long buffers of music alone), so a status line drawn from the newest status would run
// ahead of the sound: a line, a pause or the next FILE shown before it is heard. TakeHeard gives
// the newest status published at least that long ago instead.
//
// Statuses (one for each buffer of sound) and the screen's draws come at paces of their own, so
// the channels' peaks that TakeHeard gives are the largest of every status heard since the take
// before, not only of the newest: a meter sees the loudest moment between two redraws.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "playback/status_line.h"

namespace tuneplay {

class StatusBoard {
 public:
  using Clock = std::chrono::steady_clock;

  // `heard_after`: the time from a publish to the moment its sound is heard.
  explicit StatusBoard(Clock::duration heard_after = {}) : heard_after_(heard_after) {}

  // `on_new_file` runs on the publishing thread whenever another FILE starts to play.
  void OnNewFile(std::function<void()> on_new_file);
  void Publish(const playback::Status& status, const std::string& file,
               Clock::time_point at = Clock::now());
  // The newest status and its FILE, as just published.
  std::optional<playback::Status> Take(std::string& file) const;
  // The newest status and its FILE that is heard at `now`, with each channel's peak the largest
  // of the statuses heard since the last TakeHeard; none until the first one is heard.
  std::optional<playback::Status> TakeHeard(std::string& file,
                                            Clock::time_point now = Clock::now());

 private:
  struct Entry {
    Clock::time_point at;
    playback::Status status;
    std::string file;
  };
  // Statuses waiting to be heard; beyond this many (a host thread held up) the oldest counts as
  // heard, so that the queue stays small.
  static constexpr size_t kMostWaiting = 256;

  // The oldest waiting becomes the newest heard. Under the lock.
  void Hear();
  // The newest published, heard or not; null before the first. Under the lock.
  const Entry* Latest() const;

  const Clock::duration heard_after_;
  mutable std::mutex mutex_;
  std::deque<Entry> waiting_;   // published, not heard yet, oldest first
  std::optional<Entry> heard_;  // the newest heard
  // The channels' largest peaks of the statuses heard since the last TakeHeard.
  std::array<float, player::kChannelCount> peaks_since_take_{};
  std::function<void()> on_new_file_;
};

}  // namespace tuneplay
