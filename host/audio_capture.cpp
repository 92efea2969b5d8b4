#include "host/audio_capture.h"

#include <exception>

namespace host {

AudioCapture::AudioCapture(platform::Machine& machine) : machine_(machine) {
  machine_.OnOplWrite([this](uint8_t reg, uint8_t value, platform::EmuTime time) {
    recorder_.Record(reg, value, time);
  });
}

bool AudioCapture::Finish(OutputDir& out, std::string& error) {
  const platform::EmuTime end = machine_.Now();
  try {
    // The recorder writes each file under a temporary name and renames it when complete.
    recorder_.WriteWav(out.path() / "audio.wav", end);
    recorder_.WriteVgm(out.path() / "opl.vgm", end);
  } catch (const std::exception& failure) {
    error = failure.what();
    return false;
  }
  return true;
}

}  // namespace host
