#include "playback/polyphase_resampler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/opl2/opl2_timing.h"

namespace playback {
namespace {

// The dot product runs over this many independent partial sums, so the compiler keeps them in
// vector registers without reordering a single float sum (baseline x86-64: two SSE registers).
constexpr int kLanes = 8;
constexpr double kFractionScale = 4294967296.0;  // 2^32

// The modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x) {
  double sum = 1;
  double term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

}  // namespace

int16_t ToSample16(float sample) {
  return static_cast<int16_t>(std::clamp(std::lround(sample), -32'768L, 32'767L));
}

PolyphaseResampler::Design PolyphaseResampler::DesignFor(double input_rate, double output_rate) {
  constexpr double kPassHz = 20'000;
  constexpr double kPassOfOutput = 0.454;  // 20 kHz of 44.1 kHz
  // Linear interpolation between this many rows keeps its error near the float sums' own floor;
  // a long filter (an output rate of a few kHz) takes fewer, for a table of at most 1 MiB, its
  // band so narrow that they are as good.
  constexpr int kPhases = 1'024;
  constexpr size_t kMostTableFloats = size_t{1} << 18;
  const double pass = std::min(kPassHz, kPassOfOutput * output_rate);
  // The lowest frequency that lands in the passband: an alias from above the output's rate, or
  // an image of the input's band beside the input's rate.
  const double stop = std::min(output_rate, input_rate) - pass;
  const double transition = (stop - pass) / input_rate;
  // Kaiser's estimates: the filter's length for the attenuation over the transition, and beta.
  const double taps = (kStopDb - 7.95) / (2.285 * 2 * std::numbers::pi * transition);
  Design design;
  design.taps = static_cast<int>(std::ceil(taps / kLanes)) * kLanes;
  design.phases = static_cast<int>(std::min<size_t>(
      kPhases,
      std::max<size_t>(2, std::bit_floor(kMostTableFloats / static_cast<size_t>(design.taps)))));
  design.cutoff = (pass + stop) / 2 / input_rate;
  design.kaiser_beta = 0.1102 * (kStopDb - 8.7);
  return design;
}

PolyphaseResampler::PolyphaseResampler(Design design) : taps_(design.taps) {
  if (design.taps <= 0 || design.taps % kLanes != 0 || design.phases < 2 ||
      (design.phases & (design.phases - 1)) != 0 || design.phases > (1 << 16)) {
    throw std::invalid_argument("PolyphaseResampler: taps a multiple of 8, phases a power of two");
  }
  phase_bits_ = std::countr_zero(static_cast<unsigned>(design.phases));
  const int phases = design.phases;
  const double half = taps_ / 2.0;
  const double beta_scale = 1.0 / BesselI0(design.kaiser_beta);
  table_.resize(static_cast<size_t>(phases + 1) * taps_);
  for (int p = 0; p <= phases; ++p) {
    float* row = &table_[static_cast<size_t>(p) * taps_];
    double sum = 0;
    std::vector<double> values(taps_);
    for (int k = 0; k < taps_; ++k) {
      // Distance from input sample k of the window to the output, in input samples.
      const double t = half - 1 + static_cast<double>(p) / phases - k;
      const double x = 2 * design.cutoff * t;
      const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double edge = t / half;
      const double window =
          edge * edge >= 1 ? 0
                           : BesselI0(design.kaiser_beta * std::sqrt(1 - edge * edge)) * beta_scale;
      values[k] = sinc * window;
      sum += values[k];
    }
    for (int k = 0; k < taps_; ++k) row[k] = static_cast<float>(values[k] / sum);
  }
  SetStep(1.0);
  Reset();
}

void PolyphaseResampler::SetStep(double input_per_output) {
  step_ = static_cast<uint64_t>(std::llround(input_per_output * kFractionScale));
}

double PolyphaseResampler::Step() const {
  return static_cast<double>(step_) / kFractionScale;
}

void PolyphaseResampler::Reset() {
  // Half a window of silence before the first input, so the first output is centred on it.
  input_.assign(static_cast<size_t>(taps_ / 2 - 1), 0.0f);
  window_ = 0;
  fraction_ = 0;
}

PolyphaseResampler::Position PolyphaseResampler::Where() const {
  return {input_.size() - window_, fraction_, step_};
}

void PolyphaseResampler::Coefficients(uint32_t fraction, std::span<float> out) const {
  const uint32_t row = fraction >> (32 - phase_bits_);
  const float between =
      static_cast<float>(static_cast<uint32_t>(fraction << phase_bits_) / kFractionScale);
  const float* before = &table_[static_cast<size_t>(row) * taps_];
  const float* after = before + taps_;
  for (int k = 0; k < taps_; ++k) out[k] = before[k] + between * (after[k] - before[k]);
}

size_t PolyphaseResampler::InputWanted(size_t frames) const {
  if (frames == 0) return 0;
  const uint64_t last = window_ + ((fraction_ + (frames - 1) * step_) >> 32);
  const uint64_t needed = last + static_cast<uint64_t>(taps_);
  return needed > input_.size() ? static_cast<size_t>(needed - input_.size()) : 0;
}

void PolyphaseResampler::Push(std::span<const float> input) {
  // Drop what no output needs any more, once it is worth a copy.
  if (window_ >= 4096 && window_ * 2 >= input_.size()) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(window_));
    window_ = 0;
  }
  input_.insert(input_.end(), input.begin(), input.end());
}

size_t PolyphaseResampler::Read(std::span<float> out) {
  size_t made = 0;
  while (made < out.size() && window_ + static_cast<size_t>(taps_) <= input_.size()) {
    out[made++] = At(&input_[window_], fraction_);
    const uint64_t next = fraction_ + step_;
    window_ += static_cast<size_t>(next >> 32);
    fraction_ = static_cast<uint32_t>(next);
  }
  return made;
}

float PolyphaseResampler::At(const float* window, uint32_t fraction) const {
  const uint32_t row = fraction >> (32 - phase_bits_);
  const float between =
      static_cast<float>(static_cast<uint32_t>(fraction << phase_bits_) / kFractionScale);
  const float* before = &table_[static_cast<size_t>(row) * taps_];
  const float* after = before + taps_;
  // Chunk by chunk: the coefficients between the two rows, then their products with the input,
  // each into its own partial sum.
  float sums[kLanes] = {};
  for (int k = 0; k < taps_; k += kLanes) {
    float coefficients[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      coefficients[j] = before[k + j] + between * (after[k + j] - before[k + j]);
    }
    for (int j = 0; j < kLanes; ++j) sums[j] += window[k + j] * coefficients[j];
  }
  float sum = 0;
  for (int j = 0; j < kLanes; ++j) sum += sums[j];
  return sum;
}

}  // namespace playback
