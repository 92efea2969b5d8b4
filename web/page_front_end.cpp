/*
 * Turns the machine's refreshes and chip writes into pictures and samples for the page. In real
 * time OnRefresh only publishes each frame and OnOplWrite only gathers writes; Flush later draws
 * the newest frame and renders the sound up to the machine's present. With a capture, OnRefresh
 * draws the chosen frame itself and no writes are kept.
 */
#include "web/page_front_end.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/opl2/opl2_timing.h"

namespace web {
namespace {

// Sound handed over at once at most: a second. After a longer gap the chip jumps ahead.
constexpr uint64_t kMostSamplesAtOnce = platform::opl2::kNativeRateNearestHz;

// The page's side (page_host.js): an RGBA picture (bytes long), and native-rate samples.
EM_JS(void, PageDraw, (const uint8_t* rgba, int bytes, int refresh),
      { Module.kyrnHost.draw(HEAPU8.subarray(rgba, rgba + bytes), refresh); });
// HEAP16 counts in 16-bit units, so the byte address is halved: 4096 becomes index 2048.
EM_JS(void, PageSound, (const int16_t* samples, int count),
      { Module.kyrnHost.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count)); });

}  // namespace

void PageFrontEnd::PressKeysBeforeTheStart(platform::Machine& machine) {
  // Needs a capture: capture_ is dereferenced unchecked.
  capture_->script.PressKeys(machine, 0);
}

void PageFrontEnd::OnRefresh(platform::Machine& machine, uint64_t) {
  if (capture_) {
    if (capture_->script.CountRefresh(machine, refresh_) == 0) return;  // not in mode 0x13
  } else if (machine.VideoMode() == host::kGraphicsMode) {
    ++refresh_;
  } else {
    return;
  }
  frames_.Publish(machine, refresh_);
  if (!capture_) return;
  if (refresh_ == capture_->refresh && frames_.TakeIfNewer(shown_)) {
    Draw(shown_);
    drawn_ = true;
  }
  capture_->script.PressKeys(machine, refresh_);
}

void PageFrontEnd::OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) {
  if (capture_) return;
  writes_.push_back({platform::opl2::SampleAt(time), reg, value});
}

void PageFrontEnd::Flush(const platform::Machine& machine) {
  if (frames_.TakeIfNewer(shown_)) Draw(shown_);
  chip_.Queue(writes_);
  writes_.clear();
  const uint64_t present = platform::opl2::SampleAt(machine.Now());
  // Also keeps the unsigned subtractions below from wrapping.
  if (present <= chip_.Position()) return;
  // After a gap of three seconds the chip skips two and renders the last one.
  if (present - chip_.Position() > kMostSamplesAtOnce) chip_.JumpTo(present - kMostSamplesAtOnce);
  samples_.resize(present - chip_.Position());
  chip_.Render(samples_);
  PageSound(samples_.data(), static_cast<int>(samples_.size()));
}

void PageFrontEnd::Draw(const host::Frame& frame) {
  std::array<uint8_t, 256 * 3> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = platform::WidenDac(frame.dac[i]);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    // Three bytes per palette entry: pixel 5 reads colours[15] to colours[17].
    const uint8_t* colour = &colours[frame.pixels[i] * 3];
    rgba_[i * 4] = colour[0];
    rgba_[i * 4 + 1] = colour[1];
    rgba_[i * 4 + 2] = colour[2];
    rgba_[i * 4 + 3] = 0xFF;
  }
  PageDraw(rgba_.data(), static_cast<int>(rgba_.size()), static_cast<int>(frame.refresh));
}

}  // namespace web
