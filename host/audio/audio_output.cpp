/*
 * Carries timed register writes from the program's thread to the audio device's thread, which
 * makes the sound. Write turns each time into a native sample number and appends the write to a
 * vector guarded by a mutex. The device's callback enters Fill, which takes the whole batch,
 * queues it on the renderer and has it make one buffer for the current time.
 */
#include "host/audio/audio_output.h"

#include "platform/opl2/opl2_timing.h"

namespace host {
namespace {

// Margin of the render delay beyond one device buffer: the writes of the stretch being rendered
// have all been made by then.
constexpr platform::EmuTime kRenderMarginNs = 3 * platform::kNsPerMs;

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(std::function<platform::EmuTime()> now,
                                               std::string& reason, Buffering buffering) {
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  output->now_ = std::move(now);
  output->device_ = AudioDevice::Open(buffering, reason);
  if (output->device_ == nullptr) return nullptr;
  AudioDevice& device = *output->device_;
  output->render_delay_ns_ =
      static_cast<platform::EmuTime>(device.BufferDuration().count()) + kRenderMarginNs;
  output->render_ = std::make_unique<AudioRender>(device.Rate(), output->render_delay_ns_);
  // Started last, since the callback runs on the device's thread and needs now_ and render_ in
  // place.
  device.Start([raw = output.get()](std::span<float> out) { raw->Fill(out); });
  return output;
}

AudioOutput::~AudioOutput() {
  device_.reset();  // waits for a running callback
}

double AudioOutput::LatencyMs() const {
  return render_delay_ns_ / 1e6 + device_->BufferDuration().count() / 1e6;
}

void AudioOutput::Write(uint8_t reg, uint8_t value, platform::EmuTime time) {
  std::lock_guard lock(incoming_mutex_);
  incoming_.push_back({platform::opl2::SampleAt(time), reg, value});
}

void AudioOutput::Fill(std::span<float> out) {
  {
    std::lock_guard lock(incoming_mutex_);
    // taken_ is empty here, so the swap holds the lock only briefly and lets both vectors keep
    // their capacity.
    taken_.swap(incoming_);
  }
  render_->Queue(taken_);
  taken_.clear();
  render_->Fill(out, now_());
  render_lag_ns_.store(render_->LagNs(), std::memory_order_relaxed);
}

}  // namespace host
