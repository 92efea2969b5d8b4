// The page's front end: the emulated monitor on a canvas and the chip through an AudioWorklet.
//
// Refreshes are numbered as the capture numbers them: from 1, among the retraces that begin
// while the display is in mode 0x13. In real time the newest refresh is drawn, and the sound made
// so far handed over, whenever the pace gives the thread back (Flush). In the capture, the one
// refresh asked for is drawn at the moment its retrace begins, before the program goes on, and
// the script's key or Ctrl-Break goes in at the refresh it names, after the image, as
// intro-capture does; nothing is heard.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/frame_store.h"
#include "host/front_end.h"
#include "host/record/capture_script.h"
#include "platform/opl2/timed_chip.h"

namespace web {

struct CaptureScript {
  uint64_t refresh = 0;        // the refresh to draw
  host::CaptureScript script;  // the keys and the limit, as intro-capture's
};

class PageFrontEnd final : public host::FrontEnd {
 public:
  static constexpr int kStoppedExitCode = host::CaptureScript::kStoppedExitCode;

  // Without a script: real time, with sound. With one: the capture of one refresh.
  explicit PageFrontEnd(std::optional<CaptureScript> capture) : capture_(capture) {}

  // The capture's keys for refresh 0, before the program starts.
  void PressKeysBeforeTheStart(platform::Machine& machine);

  void OnRefresh(platform::Machine& machine, uint64_t refresh) override;
  void OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) override;

  // Real time: draws the newest refresh if it is new, and hands the page the chip's samples up
  // to the machine's present.
  void Flush(const platform::Machine& machine);

  uint64_t Refreshes() const { return refresh_; }
  // The capture: whether the refresh asked for was drawn.
  bool Drawn() const { return drawn_; }

 private:
  void Draw(const host::Frame& frame);

  std::optional<CaptureScript> capture_;
  uint64_t refresh_ = 0;
  bool drawn_ = false;
  host::FrameStore frames_;
  host::Frame shown_;
  std::array<uint8_t, host::kPictureColumns * host::kPictureRows * 4> rgba_{};
  platform::TimedChip chip_;
  std::vector<platform::SampleWrite> writes_;  // made since the last Flush
  std::vector<int16_t> samples_;
};

}  // namespace web
