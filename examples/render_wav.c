/* render_wav: writes a RAD 1.0 tune to a 16-bit WAV file with libkyrnplay.
 *
 *   cc -std=c99 render_wav.c $(pkg-config --cflags --libs kyrnplay) -o render_wav
 *   ./render_wav tune.rad out.wav [RATE [CHANNELS]]
 *
 * One pass of the order list and a 2 s fade-out, as `tuneplay --loops 1 --wav` renders it; RATE
 * 0 (the default) is the chip's own rate. The WAV's sizes are filled in once the render is over. */
#include <kyrnplay.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void put_le(unsigned char* at, uint32_t value, int bytes) {
  int i;
  for (i = 0; i < bytes; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

static int write_header(FILE* out, uint32_t rate, uint32_t channels, uint32_t data_bytes) {
  unsigned char header[44];
  memcpy(header, "RIFF", 4);
  put_le(header + 4, 36 + data_bytes, 4);
  memcpy(header + 8, "WAVEfmt ", 8);
  put_le(header + 16, 16, 4);
  put_le(header + 20, 1, 2); /* PCM */
  put_le(header + 22, channels, 2);
  put_le(header + 24, rate, 4);
  put_le(header + 28, rate * channels * 2, 4);
  put_le(header + 32, channels * 2, 2);
  put_le(header + 34, 16, 2);
  memcpy(header + 36, "data", 4);
  put_le(header + 40, data_bytes, 4);
  return fwrite(header, sizeof header, 1, out) == 1 ? 0 : -1;
}

int main(int argc, char** argv) {
  enum { kFrames = 4096 };
  static int16_t pcm[kFrames * 2];
  unsigned char bytes[kFrames * 2 * 2];
  int32_t rate = 0, channels = 1;
  uint32_t data_bytes = 0;
  int error = 0;
  size_t frames, i;
  kyrnplay_tune* tune;
  FILE* out;

  if (argc < 3 || argc > 5) {
    fprintf(stderr, "usage: %s TUNE OUT.wav [RATE [CHANNELS]]\n", argv[0]);
    return 2;
  }
  if (argc > 3) rate = (int32_t)atol(argv[3]);
  if (argc > 4) channels = (int32_t)atol(argv[4]);
  tune = kyrnplay_open_file(argv[1], rate, channels, &error);
  if (!tune) {
    fprintf(stderr, "render_wav: %s: %s (%d)\n", argv[1], kyrnplay_error_text(error), error);
    return 1;
  }
  kyrnplay_set_repeat(tune, 0);
  out = fopen(argv[2], "wb");
  if (!out ||
      write_header(out, rate ? (uint32_t)rate : KYRNPLAY_CHIP_RATE, (uint32_t)channels, 0)) {
    perror(argv[2]);
    kyrnplay_close(tune);
    return 1;
  }
  while ((frames = kyrnplay_render_s16(tune, pcm, kFrames)) > 0) {
    const size_t samples = frames * (size_t)channels;
    for (i = 0; i < samples; ++i) put_le(bytes + 2 * i, (uint16_t)pcm[i], 2);
    if (fwrite(bytes, 2, samples, out) != samples) break;
    data_bytes += (uint32_t)(samples * 2);
  }
  kyrnplay_close(tune);
  if (fseek(out, 0, SEEK_SET) != 0 ||
      write_header(out, rate ? (uint32_t)rate : KYRNPLAY_CHIP_RATE, (uint32_t)channels,
                   data_bytes) != 0 ||
      fclose(out) != 0) {
    perror(argv[2]);
    return 1;
  }
  return 0;
}
