// audio-latency: measures the host audio path's time from an OPL2 register write to the moment
// its sound reaches the audio device, with SDL's disk driver standing in for the device:
//
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/tmp/a.raw audio-latency [--music-only]
//
// (--music-only: the buffering of a program with no picture, tuneplay's.)
//
// Each trial keys a tone on through AudioOutput::Write with the current time, then watches the
// device file for the first sample of the tone. The disk driver writes each buffer the moment
// the callback has filled it, so the block holding the onset reaches the file at the callback's
// time; the onset itself lies some samples into that block. A real device plays a block about
// one buffer after the callback: add DeviceBufferFrames / DeviceRate for the time to the ear.
// Not a test (it depends on the host's timing); a tool for the figure in the closing note.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/audio_output.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t SamplesIn(const char* path) {
  struct stat status {};
  return ::stat(path, &status) == 0 ? static_cast<size_t>(status.st_size) / sizeof(float) : 0;
}

// Index of the first sample at or after `from` whose level is above -60 dB, or -1.
long Onset(const char* path, size_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from * sizeof(float)));
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  for (size_t i = 0; i < bytes.size() / sizeof(float); ++i) {
    float sample = 0;
    std::memcpy(&sample, &bytes[i * sizeof(float)], sizeof sample);
    if (std::fabs(sample) > 1e-3f) return static_cast<long>(from + i);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool music_only = argc == 2 && std::strcmp(argv[1], "--music-only") == 0;
  const char* path = std::getenv("SDL_DISKAUDIOFILE");
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (path == nullptr || driver == nullptr || std::strcmp(driver, "disk") != 0 ||
      (argc > 1 && !music_only)) {
    std::fprintf(stderr,
                 "usage: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE audio-latency "
                 "[--music-only]\n");
    return 2;
  }
  const Clock::time_point start = Clock::now();
  auto now = [start] {
    return static_cast<platform::EmuTime>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  };
  std::string reason;
  std::unique_ptr<host::AudioOutput> audio =
      host::AudioOutput::Open(now, reason,
                              music_only ? host::AudioOutput::Buffering::kMusicOnly
                                         : host::AudioOutput::Buffering::kWithPicture);
  if (audio == nullptr) {
    std::fprintf(stderr, "audio-latency: no audio device (%s)\n", reason.c_str());
    return 1;
  }
  const double buffer_ms = 1e3 * audio->DeviceBufferFrames() / audio->DeviceRate();
  std::printf("device %d Hz, %d-frame buffers (%.1f ms); by construction %.1f ms to the ear\n",
              audio->DeviceRate(), audio->DeviceBufferFrames(), buffer_ms, audio->LatencyMs());
  // Channel 0: a plain tone with instant attack and release.
  const uint8_t instrument[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x10},
                                   {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
                                   {0x80, 0x0F}, {0x83, 0x0F}, {0xA0, 0x44}};
  for (const auto& write : instrument) audio->Write(write[0], write[1], now());

  constexpr int kTrials = 20;
  double sum = 0;
  double worst = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + 7 * trial));
    const size_t before = SamplesIn(path);
    const double written_ms = now() / 1e6;
    audio->Write(0xB0, 0x32, now());  // key on
    long onset = -1;
    double seen_ms = 0;
    for (int poll = 0; poll < 2'000 && onset < 0; ++poll) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      onset = Onset(path, before);
      seen_ms = now() / 1e6;
    }
    audio->Write(0xB0, 0x12, now());  // key off: the release is instant
    if (onset < 0) {
      std::fprintf(stderr, "audio-latency: the tone never reached the device\n");
      return 1;
    }
    const double into_block_ms = 1e3 * (onset % audio->DeviceBufferFrames()) / audio->DeviceRate();
    const double latency = seen_ms - written_ms + into_block_ms;
    sum += latency;
    worst = std::max(worst, latency);
  }
  std::printf(
      "write to device: mean %.1f ms, worst %.1f ms over %d trials; "
      "to the ear add %.1f ms\n",
      sum / kTrials, worst, kTrials, buffer_ms);
  return 0;
}
