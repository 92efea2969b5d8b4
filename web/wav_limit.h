// How long a WAV the page makes, before it makes one: the file's size for a count of samples,
// and the bound it is held to. A plain WAV says its sizes in 32 bits, so it cannot pass 4 GiB;
// the page holds the whole file in its memory several times over (the module's, then the
// download's), so it keeps to a smaller limit of its own.
#pragma once

#include <cstdint>
#include <string>

namespace web {

inline constexpr uint64_t kWavHeaderBytes = 44;
inline constexpr uint64_t kWavBytesPerSample = 2;  // 16-bit mono
inline constexpr uint64_t kMostWavFileBytes = uint64_t{1} << 32;
// The page's own limit: 90 minutes of music at the native rate.
inline constexpr uint64_t kPageWavLimitBytes = uint64_t{512} << 20;

// The WAV file's bytes for `samples` native-rate samples.
uint64_t NativeWavBytes(uint64_t samples);

// The most samples whose WAV keeps within `limit_bytes` and 4 GiB.
uint64_t MostWavSamples(uint64_t limit_bytes);

// Why a WAV of `samples` is not made: it would pass `limit_bytes` (the page's limit, when that
// is below 4 GiB) or 4 GiB, with the length of music that fits; empty when it fits.
std::string WavPastLimit(uint64_t samples, uint64_t limit_bytes);

}  // namespace web
