/*
 * Turns retraces into output: sound first, then the image, then the script's keys. OnRefresh() and
 * OnOplWrite() feed the writers during the run; FinishImages() and then WriteEndFiles() complete
 * the output afterwards. last_image_ tells the clean-up where this run stopped.
 */
#include "host/record/capture_front_end.h"

#include <utility>

#include "host/frame_store.h"
#include "host/text_screen.h"
#include "platform/vga_timing.h"

namespace host {

CaptureFrontEnd::CaptureFrontEnd(OutputDir& out, CaptureScript script,
                                 std::function<void(uint64_t refresh)> on_image)
    : out_(out), script_(script), images_(out), on_image_(std::move(on_image)) {}

void CaptureFrontEnd::PressKeysBeforeTheStart(platform::Machine& machine) {
  script_.PressKeys(machine, 0);
}

void CaptureFrontEnd::OnRefresh(platform::Machine& machine, uint64_t refresh) {
  // The sound up to this retrace is complete: every write before it has been made.
  music_.RenderUpTo(platform::VgaTiming::RetraceStart(refresh));
  // The sound is rendered above this return, so a retrace that yields no image still adds its
  // share to audio.wav.
  if (script_.CountRefresh(machine, refresh_) == 0) return;
  if (images_.Failed()) machine.PowerOff(kOutputFailedExitCode);
  images_.Add(refresh_, machine.FrameBuffer(), machine.DacSnapshot());
  last_image_ = refresh_;
  if (on_image_) on_image_(refresh_);
  script_.PressKeys(machine, refresh_);
}

void CaptureFrontEnd::OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) {
  music_.Record(reg, value, time);
}

bool CaptureFrontEnd::FinishImages(std::string& error) {
  // A failed image write skips the removal, so earlier images stay. If no image was taken,
  // last_image_ is 0 and the removal starts from refresh 1.
  return images_.Finish(error) && out_.RemoveImagesAfter(last_image_, error);
}

bool CaptureFrontEnd::WriteEndFiles(const platform::Machine& machine, std::string& error) {
  std::string text;
  for (const std::string& row : TextScreenRows(machine.TextScreen())) text += row + '\n';
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (!out_.WriteFile("text.txt", {bytes, text.size()}, error)) return false;
  // Now() carries the sound past the last retrace to the run's end.
  return music_.Finish(machine.Now(), vgm_tag_, error);
}

}  // namespace host
