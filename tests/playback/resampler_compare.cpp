// resampler-compare: our polyphase resampler and libsamplerate's best sinc converter side by
// side, in one run, from the chip's 49,715.9 Hz to 48,000 and 44,100 Hz:
//
//   resampler-compare quality   a sweep of tones to the chip's Nyquist: the passband's ripple to
//                               20 kHz (and 18 kHz) and the strongest image or alias below 20 kHz
//   resampler-compare speed     60 s of a chord of tones: times real time on one core
//
// Not a test (the figures are for people to compare; scripts/bench prints the speed row). Built
// only where libsamplerate's headers are installed: the build no longer needs it otherwise.
#include <samplerate.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/opl2/opl2_timing.h"
#include "playback/polyphase_resampler.h"
#include "tests/playback/tone_spectrum.h"

namespace {

using playback::PolyphaseResampler;

constexpr double kChipRate = platform::opl2::kNativeRateHz;
constexpr size_t kBlock = 16'384;

// A converter: all of `in` at `out_rate`, the first `frames` outputs.
using Converter =
    std::function<std::vector<float>(const std::vector<float>& in, double out_rate, size_t frames)>;

std::vector<float> Libsamplerate(const std::vector<float>& in, double out_rate, size_t frames) {
  int error = 0;
  SRC_STATE* state = src_new(SRC_SINC_BEST_QUALITY, 1, &error);
  std::vector<float> out;
  std::vector<float> block(kBlock);
  size_t taken = 0;
  while (out.size() < frames) {
    SRC_DATA data{};
    data.data_in = in.data() + taken;
    data.input_frames = static_cast<long>(std::min(kBlock, in.size() - taken));
    data.data_out = block.data();
    data.output_frames = static_cast<long>(block.size());
    data.src_ratio = out_rate / kChipRate;
    data.end_of_input = taken + kBlock >= in.size() ? 1 : 0;
    if (src_process(state, &data) != 0) break;
    taken += static_cast<size_t>(data.input_frames_used);
    out.insert(out.end(), block.begin(), block.begin() + data.output_frames_gen);
    if (data.output_frames_gen == 0 && data.input_frames_used == 0) break;
  }
  src_delete(state);
  out.resize(frames);
  return out;
}

Converter Polyphase(std::function<PolyphaseResampler::Design(double out_rate)> design) {
  return [design](const std::vector<float>& in, double out_rate, size_t frames) {
    PolyphaseResampler resampler(design(out_rate));
    resampler.SetStep(kChipRate / out_rate);
    std::vector<float> out(frames);
    size_t pushed = 0;
    size_t made = 0;
    while (made < frames) {
      const size_t want = std::min(kBlock, frames - made);
      const size_t needed = std::min(resampler.InputWanted(want), in.size() - pushed);
      resampler.Push(std::span(in).subspan(pushed, needed));
      pushed += needed;
      const size_t read = resampler.Read(std::span(out).subspan(made, want));
      made += read;
      if (read == 0) break;
    }
    return out;
  };
}

struct Named {
  std::string name;
  Converter convert;
};

std::vector<Named> Converters() {
  return {
      {"libsamplerate SRC_SINC_BEST_QUALITY", [](const std::vector<float>& in, double rate,
                                                 size_t n) { return Libsamplerate(in, rate, n); }},
      {"polyphase, DesignFor",
       Polyphase([](double rate) { return PolyphaseResampler::DesignFor(kChipRate, rate); })},
      // The live path's design before DesignFor was worked out from the rates, for the record.
      {"polyphase, 32 taps 128 phases", Polyphase([](double rate) {
         PolyphaseResampler::Design design;
         design.cutoff *= std::min(1.0, rate / 48'000);
         return design;
       })},
  };
}

void Quality() {
  constexpr size_t kSettle = 8'192;  // outputs before the measurement: every filter's delay
  constexpr size_t kMeasured = 16'384;
  std::vector<double> tones;
  for (double hz = 50; hz < 24'800; hz += 197) tones.push_back(hz);
  for (double hz = 19'000; hz < 24'800; hz += 31) tones.push_back(hz);
  tones.push_back(24'800);
  for (const double rate : {48'000.0, 44'100.0}) {
    for (const Named& converter : Converters()) {
      double ripple_20k = 0, ripple_18k = 0, spur = -240;
      double spur_hz = 0;
      for (const double hz : tones) {
        const size_t in_count = static_cast<size_t>((kSettle + kMeasured) * kChipRate / rate) + 256;
        std::vector<float> out = converter.convert(test_support::Sine(hz, kChipRate, in_count),
                                                   rate, kSettle + kMeasured);
        out.erase(out.begin(), out.begin() + kSettle);
        const test_support::Spectrum s = test_support::Measure(out, rate, hz, 20'000);
        if (hz <= 20'000) ripple_20k = std::max(ripple_20k, std::fabs(s.tone_db));
        if (hz <= 18'000) ripple_18k = std::max(ripple_18k, std::fabs(s.tone_db));
        if (s.spur_db > spur) {
          spur = s.spur_db;
          spur_hz = hz;
        }
      }
      std::printf(
          "%6.0f Hz  %-36s passband within %.3f dB to 20 kHz (%.3f dB to 18 kHz), "
          "images and aliases below 20 kHz %.1f dB (worst from a tone at %.0f Hz)\n",
          rate, converter.name.c_str(), ripple_20k, ripple_18k, spur, spur_hz);
    }
  }
}

void Speed() {
  constexpr double kSeconds = 60;
  const auto in_count = static_cast<size_t>(kSeconds * kChipRate);
  std::vector<float> chord(in_count, 0.0f);
  for (const double hz : {110.0, 440.0, 1'234.5, 5'000.0, 12'345.0}) {
    const std::vector<float> tone = test_support::Sine(hz, kChipRate, in_count);
    for (size_t i = 0; i < in_count; ++i) chord[i] += tone[i] / 5;
  }
  for (const double rate : {48'000.0, 44'100.0}) {
    const auto frames = static_cast<size_t>((kSeconds - 1) * rate);
    double reference = 0;  // the first converter's, libsamplerate's
    for (const Named& converter : Converters()) {
      const std::clock_t start = std::clock();
      const std::vector<float> out = converter.convert(chord, rate, frames);
      const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
      const double speed = (kSeconds - 1) / cpu;
      if (reference == 0) reference = speed;
      std::printf("%6.0f Hz  %-36s %.0fx real time (%.1f x libsamplerate's)\n", rate,
                  converter.name.c_str(), speed, speed / reference);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "quality") == 0) {
    Quality();
  } else if (argc == 2 && std::strcmp(argv[1], "speed") == 0) {
    Speed();
  } else {
    std::fprintf(stderr, "usage: resampler-compare quality|speed\n");
    return 2;
  }
  return 0;
}
