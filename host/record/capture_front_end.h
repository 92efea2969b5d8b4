// The capture front end: what a monitor would show at every vertical retrace in mode 0x13, and
// every register write that reaches the OPL2 chip, written to an output folder. It has no user:
// its input is a script (a key or a Ctrl-Break at a given refresh), given as the refreshes pass.
//
// Refreshes are numbered from 1 among the retraces that begin while the display is in mode 0x13.
// Refresh R's image is the frame buffer and the DAC at the moment retrace R begins, before the
// program, woken by that retrace, goes on; a key or break "at R" goes in at that same moment,
// after the image. R = 0 is before the program starts.
//
// Files: refresh-NNNNN.png, then at the end text.txt (the text screen's 25 rows), audio.wav
// (16-bit mono at the chip's native rate) and opl.vgm (VGM 1.51, with a GD3 tag when one is
// given). Without a chip both hold silence. The music files are made as the run goes
// (host/record/capture_music.h) and put in place at the end, after text.txt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/front_end.h"
#include "host/record/capture_music.h"
#include "host/record/capture_output.h"
#include "host/record/capture_script.h"
#include "host/record/refresh_writer.h"

namespace host {

class CaptureFrontEnd final : public FrontEnd {
 public:
  static constexpr int kStoppedExitCode = CaptureScript::kStoppedExitCode;
  static constexpr int kOutputFailedExitCode = 1;  // an image could not be written

  // `out` must be prepared (OutputDir::Prepare) and outlive the front end. `on_image`, when
  // given, hears the number of each refresh whose image has been taken (for a progress line).
  CaptureFrontEnd(OutputDir& out, CaptureScript script,
                  std::function<void(uint64_t refresh)> on_image = {});

  // The GD3 tag of opl.vgm (the program's name as its title); without one the VGM has none.
  void TagMusic(formats::Gd3Tag tag) { vgm_tag_ = std::move(tag); }
  // Starts audio.wav and opl.vgm, before the run. False, with "PATH: REASON".
  bool StartMusic(std::string& error) { return music_.Open(out_.path(), error); }

  // The script's keys for refresh 0, before the program starts.
  void PressKeysBeforeTheStart(platform::Machine& machine);

  void OnRefresh(platform::Machine& machine, uint64_t refresh) override;
  void OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) override;

  // After the run: waits for the images, then removes an earlier run's images after this
  // run's last. False, with a reason, when an image could not be written or an old one removed.
  bool FinishImages(std::string& error);
  // Then text.txt, audio.wav and opl.vgm. False, with a reason, when one could not be written.
  bool WriteEndFiles(const platform::Machine& machine, std::string& error);

  // The last refresh whose image was taken (0: none).
  uint64_t last_image() const { return last_image_; }

 private:
  OutputDir& out_;
  CaptureScript script_;
  RefreshWriter images_;
  CaptureMusic music_;
  std::optional<formats::Gd3Tag> vgm_tag_;
  std::function<void(uint64_t)> on_image_;
  uint64_t refresh_ = 0;     // refreshes seen in mode 0x13
  uint64_t last_image_ = 0;  // written by the machine's thread, read after the run
};

}  // namespace host
