// libkyrnplay's C API over arbitrary bytes: open them as a tune at a rate and a channel count the
// first byte chooses, and if it opens render, seek, render again and ask for the position, the
// layout, the channels, the description and the channels' tap and mutes. Nothing may crash, read
// outside the bytes or leak, whatever the tune holds; a tune that does not open gives a code that
// has its text, and a start that kyrnplay_probe refuses does not open, with the probe's code.
//
// The input: byte 0 chooses the rate (the chip's own, 8,000, 48,000 or 192,000 Hz), the channels,
// the repeat count (-1 to 2), the fade, the channel tap and whether byte 2's bits (and its top
// bit, channel 8) mute channels; byte 1 the frames of the first render (in blocks of
// 64, at most about 0.3 s), byte 2 where the seek goes (in 1/128 s, at most 2 s); the rest is the
// tune. One pass's duration and the seek to an order entry are left out: each plays the tune on
// a machine of its own up to a loop, which a slow tune takes a day of emulated time to reach.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kyrnplay/kyrnplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kControlBytes = 3;
  if (size < kControlBytes) return 0;
  constexpr int32_t kRates[] = {0, 8'000, 48'000, 192'000};
  const uint8_t control = data[0];
  const int32_t rate = kRates[control & 3];
  const int32_t channels = (control >> 2 & 1) + 1;
  const int32_t repeat = (control >> 3 & 3) - 1;
  const int fade = control >> 5 & 1;
  const size_t frames = (size_t{data[1]} + 1) * 64;
  const double seek_seconds = data[2] / 128.0;
  const int tap = control >> 6 & 1;
  const int32_t muted = control >> 7 ? data[2] | (data[2] >> 7) << 8 : 0;

  int error = 0;
  kyrnplay_tune* tune =
      kyrnplay_open_memory(data + kControlBytes, size - kControlBytes, rate, channels, &error);
  // The probe is the player's first check: a start it refuses does not open, with its code.
  const int probed = kyrnplay_probe(data + kControlBytes, size - kControlBytes);
  if (size - kControlBytes >= KYRNPLAY_PROBE_SIZE && probed != KYRNPLAY_OK &&
      (tune || error != probed)) {
    __builtin_trap();
  }
  if (!tune) {
    if (std::strcmp(kyrnplay_error_text(error), "unknown error") == 0) __builtin_trap();
    return 0;
  }
  kyrnplay_set_repeat(tune, repeat);
  kyrnplay_set_fade(tune, fade);
  kyrnplay_set_channel_tap(tune, tap);
  if (kyrnplay_set_muted_channels(tune, muted) != 0 || kyrnplay_muted_channels(tune) != muted) {
    __builtin_trap();
  }
  std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
  const size_t made = kyrnplay_render_s16(tune, pcm.data(), frames);
  if (made > frames) __builtin_trap();
  // The tap holds one value a frame rendered, each level the peak of them (nine channels share
  // the 16 bits: none reaches a quarter of full scale).
  std::vector<float> channel(frames);
  for (int32_t c = 0; c < KYRNPLAY_CHANNELS; ++c) {
    const size_t held = kyrnplay_channel_samples(tune, c, channel.data(), frames);
    const double level = kyrnplay_channel_level(tune, c);
    if (held != (tap ? made : 0) || (tap ? level < 0 || level > 0.25 : level != -1)) {
      __builtin_trap();
    }
  }
  kyrnplay_seek_seconds(tune, seek_seconds);
  kyrnplay_set_channel_mute(tune, data[1] % KYRNPLAY_CHANNELS, data[1] & 1);
  std::vector<float> floats(pcm.size());
  kyrnplay_render_float(tune, floats.data(), frames / 4);
  kyrnplay_channel_samples(tune, 0, channel.data(), frames);
  kyrnplay_position position;
  kyrnplay_get_position(tune, &position);
  kyrnplay_layout layout;
  kyrnplay_get_layout(tune, &layout);
  for (int32_t c = 0; c < KYRNPLAY_CHANNELS; ++c) {
    kyrnplay_channel channel;
    kyrnplay_get_channel(tune, c, &channel);
  }
  if (std::strlen(kyrnplay_description(tune)) > 4 * 65'536) __builtin_trap();
  kyrnplay_close(tune);
  return 0;
}
