/*
 * Passes a run's refreshes and chip writes from the program's thread through a queue to one
 * worker, which encodes them. Toggle just flips wanted_; the next OnRefresh turns the change into
 * a start or stop event that carries the writes kept meanwhile, so that history_ stays in order
 * from power-on. mutex_ guards the queue, busy_ and closing_, while the chip, the file and the
 * history belong to the worker until it is joined.
 */
#include "host/record/video_recording.h"

#include <algorithm>

#include "host/frame_store.h"
#include "host/thread_name.h"
#include "platform/vga_timing.h"

namespace host {

VideoRecording::VideoRecording(std::function<std::filesystem::path()> name_file,
                               std::function<void(const std::string&)> report)
    : name_file_(std::move(name_file)), report_(std::move(report)) {
  worker_ = std::thread([this] {
    NameThisThread("recorder");
    Work();
  });
}

VideoRecording::~VideoRecording() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  ready_.notify_all();
  // Once joined, the worker no longer touches writer_ and chip_, so this thread may finish the
  // file. The end is the retrace after the last refresh: with 100 seen last, the file ends where
  // 101 would begin.
  worker_.join();
  // The run ended while recording: the file ends with the last refresh shown.
  if (writer_) Stop(platform::VgaTiming::RetraceStart(last_refresh_ + 1));
}

void VideoRecording::Toggle() {
  // Two toggles between refreshes cancel out, since OnRefresh compares just the latest value.
  wanted_.store(!wanted_.load());
}

void VideoRecording::Flush() {
  ready_.notify_one();  // writes since the last refresh did not wake the worker
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the worker takes an event off before handling it, and busy_
  // covers that one.
  drained_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void VideoRecording::Push(Event event) {
  // Chip writes wait for the next refresh: while recording the worker is woken 70 times a
  // second, not at every write.
  const bool wake = event.kind != Event::Kind::kWrite;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(event));
  }
  if (wake) ready_.notify_one();
}

void VideoRecording::OnRefresh(const platform::Machine& machine, uint64_t refresh) {
  last_refresh_ = refresh;
  const bool wanted = wanted_.load();
  if (wanted != recording_) {
    recording_ = wanted;
    Event mark;
    mark.kind = wanted ? Event::Kind::kStart : Event::Kind::kStop;
    mark.refresh = refresh;
    // At a start these are the writes since power-on or the last stop. At a stop the deque is
    // empty, as the writes went through the queue.
    mark.writes = std::make_unique<std::deque<Write>>(std::move(kept_));
    kept_.clear();
    Push(std::move(mark));
  }
  // The refresh that starts a recording is handed over as well, the one that stops it is not:
  // started at 100 and stopped at 170, the recording covers refreshes 100 to 169.
  if (!recording_) return;
  Event event;
  event.kind = Event::Kind::kRefresh;
  event.refresh = refresh;
  // In other modes the event goes without a picture but still moves the sound on.
  if (machine.VideoMode() == kGraphicsMode) {
    const auto pixels = machine.FrameBuffer();
    event.picture = std::make_unique<Event::Picture>(
        Event::Picture{{pixels.begin(), pixels.end()}, machine.DacSnapshot()});
  }
  Push(std::move(event));
}

void VideoRecording::OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) {
  const Write write{time, reg, value};
  if (!recording_) {
    kept_.push_back(write);
    return;
  }
  Event event;
  event.kind = Event::Kind::kWrite;
  event.write = write;
  Push(std::move(event));
}

void VideoRecording::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, and everything handed over is written
    Event event = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // Encoding runs unlocked, so that Push does not wait for it.
    lock.unlock();
    Handle(event);
    lock.lock();
    busy_ = false;
    if (queue_.empty()) drained_.notify_all();
  }
}

void VideoRecording::Handle(Event& event) {
  std::string error;
  const platform::EmuTime at = platform::VgaTiming::RetraceStart(event.refresh);
  switch (event.kind) {
    case Event::Kind::kWrite:
      // Kept even when no file is open, because a later start replays the whole history.
      history_.push_back(event.write);
      if (chip_) chip_->Record(event.write.reg, event.write.value, event.write.time);
      return;
    case Event::Kind::kStart:
      history_.insert(history_.end(), event.writes->begin(), event.writes->end());
      Start(event.refresh);
      return;
    case Event::Kind::kStop:
      history_.insert(history_.end(), event.writes->begin(), event.writes->end());
      if (writer_) Stop(at);
      return;
    case Event::Kind::kRefresh: {
      // After a start without a file, or a failed write, refreshes keep coming until the user's
      // stop and are dropped here.
      if (!writer_) return;
      if (!writer_->AddSound(chip_->RenderUpTo(at), error) ||
          (event.picture &&
           !writer_->AddPicture(event.refresh, event.picture->pixels, event.picture->dac, error))) {
        report_(error);
        writer_.reset();  // the scratch file and the output's temporary are dropped
        chip_.reset();
      }
      return;
    }
  }
}

void VideoRecording::Start(uint64_t refresh) {
  file_ = name_file_();
  if (file_.empty()) return;  // name_file_ said why
  std::string error;
  writer_ = std::make_unique<formats::VideoWriter>();
  formats::VideoOptions options;
  options.origin = refresh;
  if (!writer_->Open(file_, options, error)) {
    report_(error);
    writer_.reset();
    return;
  }
  report_("recording to " + file_.string());
  // The chip from power-on, its samples before the start made and dropped a second at a time.
  const platform::EmuTime at = platform::VgaTiming::RetraceStart(refresh);
  chip_ = std::make_unique<RunningChip>();
  for (const Write& write : history_) chip_->Record(write.reg, write.value, write.time);
  // For a start at 2.5 s the steps end at 1, 2 and 2.5 s. That leaves the chip at the start, where
  // the first refresh's sound begins.
  for (platform::EmuTime time = 0; time < at;) {
    time = std::min(at, time + platform::kNsPerSecond);
    chip_->RenderUpTo(time);
  }
}

// Needs writer_ and chip_ both set; Start leaves either both or neither.
void VideoRecording::Stop(platform::EmuTime end) {
  std::string error;
  if (writer_->AddSound(chip_->RenderUpTo(end), error) && writer_->Finish(end, error)) {
    report_("recorded " + file_.string());
  } else {
    report_(error);
  }
  writer_.reset();
  chip_.reset();
}

}  // namespace host
