// A short windowed-sinc resampler for one channel of float samples, at any ratio.
//
// The low-pass prototype (a sinc windowed by a Kaiser window) is tabulated at `phases` fractional
// offsets between two input samples; an output sample at a fractional input position takes the
// two adjacent phases' dot products with the input and interpolates linearly between them, so
// every ratio works and the ratio may change from one read to the next without a jump in the
// output. Each phase of the table sums to 1: a constant input comes out unchanged.
//
// The position runs in 32.32 fixed point (input samples), so InputWanted and Read agree exactly
// on which input samples each output needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace playback {

// A resampled sample on the 16-bit scale (the filter may overshoot it) as a 16-bit sample:
// rounded, and held within 16 bits.
int16_t ToSample16(float sample);

class PolyphaseResampler {
 public:
  // A filter's shape. The plain default (32 taps, 128 phases) is a short generic filter; every
  // resampled output takes DesignFor's.
  struct Design {
    int taps = 32;         // input samples under the filter, a multiple of 8
    int phases = 128;      // table rows between two input samples, a power of two
    double cutoff = 0.47;  // of the input rate: the sinc's band edge (-6 dB)
    double kaiser_beta = 9.0;
  };

  // The stopband's attenuation that DesignFor aims at.
  static constexpr double kStopDb = 140;
  // The design for the rates, worked out by Kaiser's rules for the taps and beta: flat to 20 kHz
  // (or 45.4 % of an output rate below 44,100 Hz), and every frequency whose alias or image would
  // land in that band kStopDb down, as far as the table's 1,024 phases and float sums allow
  // (polyphase_resampler_test and resampler_compare measure it; the figures are in
  // playback/README.md). 64 taps from the chip's rate to 48 kHz, 112 to 44.1 kHz.
  static Design DesignFor(double input_rate, double output_rate);

  explicit PolyphaseResampler(Design design);
  PolyphaseResampler() : PolyphaseResampler(Design{}) {}

  // Input samples consumed per output sample (the input rate over the output rate).
  void SetStep(double input_per_output);
  double Step() const;
  // The input samples still to Push before `frames` more outputs can be read.
  size_t InputWanted(size_t frames) const;
  void Push(std::span<const float> input);
  // Fills `out` as far as the input pushed allows; returns the outputs made.
  size_t Read(std::span<float> out);
  // Forgets all input: the next outputs start from silence.
  void Reset();
  // Where the next output lies, for a filter of other signals in step with this one
  // (ChannelResampler): the input samples held from its window's first on, the fraction past
  // that first sample, and the step.
  struct Position {
    size_t held = 0;
    uint32_t fraction = 0;  // 0.32 fixed point
    uint64_t step = 0;      // 32.32 fixed point
  };
  Position Where() const;
  int Taps() const { return taps_; }
  // The filter's Taps() coefficients for an output `fraction` past its window's first sample,
  // interpolated between the table's rows as Read does.
  void Coefficients(uint32_t fraction, std::span<float> out) const;

  // Input samples between an input sample and the output centred on it.
  int DelaySamples() const { return taps_ / 2; }

 private:
  float At(const float* window, uint32_t fraction) const;

  int taps_;
  int phase_bits_;
  // (phases + 1) rows of taps_ coefficients: row p is the prototype at offset p / phases, and
  // the last row lets the interpolation reach the next sample.
  std::vector<float> table_;
  std::vector<float> input_;
  size_t window_ = 0;      // first input sample under the filter for the next output
  uint32_t fraction_ = 0;  // position beyond window_, 0.32 fixed point
  uint64_t step_ = 0;      // 32.32 fixed point
};

}  // namespace playback
