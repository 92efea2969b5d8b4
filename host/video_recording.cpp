#include "host/video_recording.h"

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
  worker_.join();
  // The run ended while recording: the file ends with the last refresh shown.
  if (writer_) Stop(platform::VgaTiming::RetraceStart(last_refresh_ + 1));
}

void VideoRecording::Toggle() {
  wanted_.store(!wanted_.load());
}

void VideoRecording::Flush() {
  ready_.notify_one();  // writes since the last refresh did not wake the worker
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void VideoRecording::Push(Event event) {
  // Chip writes wait for the next refresh: while recording the worker is woken 70 times a
  // second, not at every write. While not recording it only keeps its chip going (so that a
  // recording starts from the chip's exact state), and that can wait for a batch of refreshes:
  // each wake of a thread costs more than rendering a refresh's samples.
  bool wake = event.kind == Event::Kind::kStart || event.kind == Event::Kind::kStop;
  if (event.kind == Event::Kind::kRefresh) {
    wake = recording_ || ++refreshes_unwoken_ >= kRefreshesPerIdleWake;
  }
  if (wake) refreshes_unwoken_ = 0;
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
    Push(std::move(mark));
  }
  Event event;
  event.kind = Event::Kind::kRefresh;
  event.refresh = refresh;
  if (recording_ && machine.VideoMode() == kGraphicsMode) {
    const auto pixels = machine.FrameBuffer();
    event.picture = std::make_unique<Event::Picture>(
        Event::Picture{{pixels.begin(), pixels.end()}, machine.DacSnapshot()});
  }
  Push(std::move(event));
}

void VideoRecording::OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) {
  Event event;
  event.kind = Event::Kind::kWrite;
  event.reg = reg;
  event.value = value;
  event.time = time;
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
      chip_.Record(event.reg, event.value, event.time);
      return;
    case Event::Kind::kStart: {
      chip_.RenderUpTo(at);  // the chip goes on from here; what came before is not recorded
      file_ = name_file_();
      if (file_.empty()) return;  // name_file_ said why
      writer_ = std::make_unique<formats::VideoWriter>();
      formats::VideoOptions options;
      options.origin = event.refresh;
      if (!writer_->Open(file_, options, error)) {
        report_(error);
        writer_.reset();
        return;
      }
      report_("recording to " + file_.string());
      return;
    }
    case Event::Kind::kStop:
      if (writer_) Stop(at);
      return;
    case Event::Kind::kRefresh: {
      const auto samples = chip_.RenderUpTo(at);
      if (!writer_) return;
      if (!writer_->AddSound(samples, error) ||
          (event.picture &&
           !writer_->AddPicture(event.refresh, event.picture->pixels, event.picture->dac, error))) {
        report_(error);
        writer_.reset();  // the scratch file and the output's temporary are dropped
      }
      return;
    }
  }
}

void VideoRecording::Stop(platform::EmuTime end) {
  std::string error;
  if (writer_->AddSound(chip_.RenderUpTo(end), error) && writer_->Finish(end, error)) {
    report_("recorded " + file_.string());
  } else {
    report_(error);
  }
  writer_.reset();
}

}  // namespace host
