// A tone through a resampler, as a device hears it: the tone's level and the strongest other
// component in the band (images and aliases), from one windowed FFT. Shared by the resampler's
// test and the side-by-side measurement of the resamplers (resampler_compare.cpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace test_support {

inline constexpr double kAmplitude = 0.5;

inline std::vector<float> Sine(double hz, double rate, size_t count) {
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
  }
  return samples;
}

// The 7-term Blackman-Harris window: side lobes 180 dB down, so a tone's leakage never hides a
// spur 100 dB under it.
inline std::vector<double> Window(size_t count) {
  constexpr double kTerms[] = {0.27105140069342, 0.43329793923448, 0.21812299954311,
                               0.06592544638803, 0.01081174209837, 0.00077658482522,
                               0.00001388721735};
  std::vector<double> window(count);
  for (size_t i = 0; i < count; ++i) {
    const double x = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
    for (int k = 0; k < 7; ++k) window[i] += (k % 2 != 0 ? -1 : 1) * kTerms[k] * std::cos(k * x);
  }
  return window;
}

inline void Fft(std::vector<std::complex<double>>& data) {
  const size_t n = data.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi / length);
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; ++k, w *= turn) {
        const std::complex<double> even = data[i + k];
        const std::complex<double> odd = data[i + k + length / 2] * w;
        data[i + k] = even + odd;
        data[i + k + length / 2] = even - odd;
      }
    }
  }
}

// What the device hears of a tone through the resampler, measured on 16,384 samples.
struct Spectrum {
  double tone_db;  // the tone's level against the input's
  double spur_db;  // the strongest other component inside the band, against the input's tone
};

inline Spectrum Measure(const std::vector<float>& out, double rate, double tone_hz,
                        double band_hz) {
  const std::vector<double> window = Window(out.size());
  double window_sum = 0;
  std::complex<double> tone = 0;
  std::vector<std::complex<double>> bins(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    window_sum += window[i];
    bins[i] = window[i] * out[i];
    tone += bins[i] * std::polar(1.0, -2 * std::numbers::pi * tone_hz * i / rate);
  }
  Fft(bins);
  auto db = [&](std::complex<double> x) {
    return 20 * std::log10(std::max(2 * std::abs(x) / window_sum / kAmplitude, 1e-12));
  };
  double spur = -240;
  for (size_t bin = 1; bin < out.size() / 2; ++bin) {
    const double hz = bin * rate / out.size();
    if (hz > band_hz) break;
    if (std::fabs(hz - tone_hz) < 40) continue;  // the tone's own main lobe (8 bins each side)
    spur = std::max(spur, db(bins[bin]));
  }
  return {db(tone), spur};
}

}  // namespace test_support
