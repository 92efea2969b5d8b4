/* The C API from C99: every bad input gives its code and no crash; the render is tuneplay's WAV
 * bit for bit at the chip's rate and close to its resampled one at 48,000 Hz; a seek lands where
 * playing does; the duration is the loop watch's, the length the renders'; the probe is the
 * player's first check; two tunes on two threads render what one does alone; the tune's
 * description, layout, channels, volume, pause and chip writes; the channels one by one (tap,
 * levels) sum to the sound, and a muted channel leaves exactly its part of it.
 *
 * c_api_test TUNE SCRATCH: SCRATCH holds tuneplay's renders of TUNE (c_api_test.sh makes them):
 * loops1.wav (--loops 1), rate48k.wav (--loops 1 --rate 48000). */
#define _POSIX_C_SOURCE 200809L
#include <kyrnplay.h>

#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "c_check.h"

/* The samples of a 16-bit WAV: after its "data" chunk's header. */
static const int16_t* wav_samples(const Bytes* wav, size_t* count) {
  size_t i;
  for (i = 12; i + 8 <= wav->size; ++i) {
    if (memcmp(wav->bytes + i, "data", 4) == 0) {
      *count = (wav->size - i - 8) / 2;
      return (const int16_t*)(const void*)(wav->bytes + i + 8);
    }
  }
  *count = 0;
  return NULL;
}

/* Renders up to `most` frames of `tune` into a new buffer; *frames gets how many came. */
static int16_t* render_all(kyrnplay_tune* tune, int channels, size_t most, size_t block,
                           size_t* frames) {
  int16_t* out = malloc(most * (size_t)channels * sizeof(int16_t));
  size_t done = 0, made;
  while (done < most) {
    const size_t want = most - done < block ? most - done : block;
    made = kyrnplay_render_s16(tune, out + done * (size_t)channels, want);
    done += made;
    if (made < want) break;
  }
  *frames = done;
  return out;
}

static void bad_inputs(const Bytes* tune, const char* scratch) {
  struct {
    const void* data;
    size_t size;
    int32_t rate, channels;
    int error;
  } cases[] = {
      {NULL, 5, 0, 1, KYRNPLAY_ERROR_ARGUMENT},
      {NULL, 0, 0, 1, KYRNPLAY_BAD_RANGE}, /* nothing: an empty file */
      {"RAD \x10", 5, 0, 1, KYRNPLAY_NOT_A_TUNE},
      {"MThd not a tune", 15, 0, 1, KYRNPLAY_NOT_A_TUNE},
      {NULL, 0, 7999, 1, KYRNPLAY_ERROR_RATE},
      {NULL, 0, 192001, 1, KYRNPLAY_ERROR_RATE},
      {NULL, 0, -48000, 1, KYRNPLAY_ERROR_RATE},
      {NULL, 0, 0, 0, KYRNPLAY_ERROR_CHANNELS},
      {NULL, 0, 48000, 3, KYRNPLAY_ERROR_CHANNELS},
  };
  char path[4096];
  unsigned char* wrong_version = malloc(tune->size);
  size_t i;
  int error = 12345;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const void* data = cases[i].data;
    size_t size = cases[i].size;
    if (cases[i].error == KYRNPLAY_ERROR_RATE || cases[i].error == KYRNPLAY_ERROR_CHANNELS) {
      data = tune->bytes; /* a good tune: the format alone is wrong */
      size = tune->size;
    }
    error = 12345;
    CHECK(kyrnplay_open_memory(data, size, cases[i].rate, cases[i].channels, &error) == NULL);
    if (error != cases[i].error) fprintf(stderr, "case %u: error %d\n", (unsigned)i, error);
    CHECK(error == cases[i].error);
    CHECK(strcmp(kyrnplay_error_text(error), "unknown error") != 0);
  }
  memcpy(wrong_version, tune->bytes, tune->size);
  wrong_version[16] = 0x21;
  CHECK(kyrnplay_open_memory(wrong_version, tune->size, 0, 1, &error) == NULL);
  CHECK(error == KYRNPLAY_WRONG_VERSION);
  free(wrong_version);
  CHECK(kyrnplay_open_memory(tune->bytes, 20, 0, 1, NULL) == NULL); /* cut short, no error */

  snprintf(path, sizeof path, "%s/missing.rad", scratch);
  CHECK(kyrnplay_open_file(path, 0, 1, &error) == NULL && error == KYRNPLAY_CANNOT_OPEN);
  CHECK(kyrnplay_open_file(scratch, 0, 1, &error) == NULL && error == KYRNPLAY_CANNOT_OPEN);
  CHECK(kyrnplay_open_file(NULL, 0, 1, &error) == NULL && error == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(strcmp(kyrnplay_error_text(-99), "unknown error") == 0);

  /* A null tune: nothing happens, never a crash. */
  CHECK(kyrnplay_render_s16(NULL, NULL, 10) == 0);
  CHECK(kyrnplay_render_float(NULL, NULL, 10) == 0);
  CHECK(kyrnplay_set_repeat(NULL, 0) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_seek_seconds(NULL, 1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_seek_order(NULL, 1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_get_position(NULL, NULL) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_duration(NULL) < 0);
  CHECK(strcmp(kyrnplay_description(NULL), "") == 0);
  kyrnplay_close(NULL);
}

static void bad_calls_on_a_tune(const Bytes* tune) {
  kyrnplay_tune* t = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  kyrnplay_position position;
  int16_t sample;
  CHECK(t != NULL);
  CHECK(kyrnplay_set_repeat(t, -2) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_set_volume(t, 65) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_set_volume(t, -1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_seek_seconds(t, -1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_seek_seconds(t, NAN) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_seek_order(t, -1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_seek_order(t, 200) == KYRNPLAY_ERROR_NOT_FOUND);
  CHECK(kyrnplay_get_position(t, NULL) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_get_layout(t, NULL) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_get_channel(t, 9, NULL) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_render_s16(t, NULL, 10) == 0);
  CHECK(kyrnplay_render_s16(t, &sample, 0) == 0);
  CHECK(kyrnplay_get_position(t, &position) == 0 && position.seconds == 0);
  kyrnplay_close(t);
}

/* At the chip's rate, one pass and its fade: tuneplay --loops 1 --wav, sample for sample, in
 * mono and in stereo (both sides equal), as s16 and as float. */
static void render_is_tuneplays(const Bytes* tune, const Bytes* wav) {
  size_t expected_count = 0, frames = 0, i;
  const int16_t* expected = wav_samples(wav, &expected_count);
  kyrnplay_tune* mono = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  kyrnplay_tune* stereo = kyrnplay_open_memory(tune->bytes, tune->size, 0, 2, NULL);
  kyrnplay_tune* floats = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  int16_t *rendered, *both;
  float block[1000];
  size_t float_frames = 0, made, mismatches = 0;
  kyrnplay_position position;
  CHECK(expected != NULL && expected_count > 49716 * 160);
  kyrnplay_set_repeat(mono, 0);
  kyrnplay_set_repeat(stereo, 0);
  kyrnplay_set_repeat(floats, 0);
  rendered = render_all(mono, 1, expected_count + 100000, 3001, &frames);
  CHECK(frames == expected_count);
  CHECK(memcmp(rendered, expected, expected_count * 2) == 0);
  CHECK(kyrnplay_render_s16(mono, rendered, 10) == 0);
  CHECK(kyrnplay_get_position(mono, &position) == 0 && position.ended == 1);

  both = render_all(stereo, 2, expected_count, 4096, &frames);
  CHECK(frames == expected_count);
  for (i = 0; i < frames; ++i) {
    if (both[2 * i] != expected[i] || both[2 * i + 1] != expected[i]) ++mismatches;
  }
  CHECK(mismatches == 0);

  mismatches = 0;
  while ((made = kyrnplay_render_float(floats, block, 1000)) > 0) {
    for (i = 0; i < made; ++i) {
      if (block[i] != (float)expected[float_frames + i] / 32768.0f) ++mismatches;
    }
    float_frames += made;
  }
  CHECK(float_frames == expected_count && mismatches == 0);
  free(rendered);
  free(both);
  kyrnplay_close(mono);
  kyrnplay_close(stereo);
  kyrnplay_close(floats);
}

/* At 48,000 Hz the library and tuneplay --rate go through the same resampler: as long, and the
 * same samples. */
static void resampled_is_tuneplays(const Bytes* tune, const Bytes* wav) {
  size_t expected_count = 0, frames = 0;
  const int16_t* expected = wav_samples(wav, &expected_count);
  kyrnplay_tune* t = kyrnplay_open_memory(tune->bytes, tune->size, 48000, 1, NULL);
  int16_t* rendered;
  kyrnplay_set_repeat(t, 0);
  rendered = render_all(t, 1, expected_count + 100000, 4096, &frames);
  CHECK(frames == expected_count);
  CHECK(frames == expected_count && memcmp(rendered, expected, frames * 2) == 0);
  free(rendered);
  kyrnplay_close(t);
}

/* A seek (forward, back, to an order entry) and then a render give what playing straight gives
 * there. */
static void seek_is_playing(const Bytes* tune) {
  const size_t total = 49716 * 12;
  size_t frames = 0, after_frames = 0, i;
  kyrnplay_tune* straight = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  kyrnplay_tune* t = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  int16_t* whole = render_all(straight, 1, total, 4096, &frames);
  int16_t *ignored, *after;
  const double seconds[] = {5.5, 1.25, 9.0, 0.0};
  kyrnplay_position position;
  for (i = 0; i < sizeof seconds / sizeof seconds[0]; ++i) {
    const size_t at = (size_t)floor(seconds[i] * KYRNPLAY_CHIP_RATE + 0.5);
    CHECK(kyrnplay_seek_seconds(t, seconds[i]) == 0);
    after = render_all(t, 1, 20000, 777, &after_frames);
    CHECK(after_frames == 20000 && memcmp(after, whole + at, 20000 * 2) == 0);
    free(after);
  }
  ignored = render_all(t, 1, 300000, 4096, &after_frames);
  free(ignored);
  CHECK(kyrnplay_seek_order(t, 1) == 0);
  CHECK(kyrnplay_get_position(t, &position) == 0 && position.order == 1 && position.line == 0);
  after = render_all(t, 1, 20000, 4096, &after_frames);
  {
    const size_t at = (size_t)floor(position.seconds * KYRNPLAY_CHIP_RATE + 0.5);
    CHECK(at + 20000 <= frames && memcmp(after, whole + at, 20000 * 2) == 0);
  }
  free(after);
  free(whole);
  kyrnplay_close(straight);
  kyrnplay_close(t);
}

/* Seconds count the sound rendered, in the timeline of its samples: outputs over the rate (at the
 * chip's own rate KYRNPLAY_CHIP_RATE a second, as a WAV of them plays and as the length counts),
 * not what the resampler has read ahead. A seek to t lands where playing t seconds does (at the
 * chip's rate on the same samples; at others the resampler starts again there) and the playing
 * ends on the same frame; a seek to the length leaves nothing; at the end the position is the
 * length. */
static void seconds_are_the_sounds(const Bytes* tune) {
  const int32_t rates[] = {0, 48000, 8000};
  const double at_seconds = 60; /* a whole number of output frames at each rate */
  size_t i;
  for (i = 0; i < sizeof rates / sizeof rates[0]; ++i) {
    const double rate = rates[i] ? rates[i] : KYRNPLAY_CHIP_RATE;
    const size_t at = (size_t)(at_seconds * rate), block = 4096, most = (size_t)(rate * 200);
    size_t frames = 0, after_frames = 0, rest_frames = 0;
    kyrnplay_position position;
    kyrnplay_tune* straight = kyrnplay_open_memory(tune->bytes, tune->size, rates[i], 1, NULL);
    kyrnplay_tune* t = kyrnplay_open_memory(tune->bytes, tune->size, rates[i], 1, NULL);
    int16_t *onwards, *after;
    double length;
    kyrnplay_set_repeat(straight, 0);
    kyrnplay_set_fade(straight, 0);
    kyrnplay_set_repeat(t, 0);
    kyrnplay_set_fade(t, 0);
    free(render_all(straight, 1, at, block, &frames));
    CHECK(frames == at);
    CHECK(kyrnplay_get_position(straight, &position) == 0 &&
          fabs(position.seconds - at_seconds) < 1e-9);
    onwards = render_all(straight, 1, most, 65536, &frames); /* from `at` to the end */
    length = kyrnplay_length(straight);
    CHECK(kyrnplay_get_position(straight, &position) == 0 && position.ended &&
          fabs(position.seconds - length) < 1 / rate);

    CHECK(kyrnplay_seek_seconds(t, at_seconds) == 0);
    CHECK(kyrnplay_get_position(t, &position) == 0 && fabs(position.seconds - at_seconds) < 1e-9);
    after = render_all(t, 1, most, block, &after_frames);
    CHECK(after_frames == frames); /* ends where playing straight ends */
    CHECK(rates[i] != 0 || memcmp(after, onwards, frames * sizeof(int16_t)) == 0);
    free(after);
    CHECK(kyrnplay_seek_seconds(t, length) == 0);
    free(render_all(t, 1, block, block, &rest_frames));
    CHECK(rest_frames == 0);
    free(onwards);
    kyrnplay_close(straight);
    kyrnplay_close(t);
  }
}

/* A file's start as the player's first check sees it: the signature's first four bytes and the
 * version byte, nothing else of the tune. */
static void probe_is_the_players_first_check(const Bytes* tune) {
  struct {
    const char* bytes;
    size_t size;
    int result;
  } cases[] = {
      {"RAD by REALiTY!!\x10", 17, KYRNPLAY_OK},
      {"RAD xxxxxxxxxxxx\x10", 17, KYRNPLAY_OK}, /* bytes 4 to 15 are not looked at */
      {"RAD by REALiTY!!\x21", 17, KYRNPLAY_WRONG_VERSION},
      {"RAD by REALiTY!!", 16, KYRNPLAY_NOT_A_TUNE}, /* no version byte */
      {"RAd by REALiTY!!\x10", 17, KYRNPLAY_NOT_A_TUNE},
      {"Title: RAD by REALiTY\n", 22, KYRNPLAY_NOT_A_TUNE},
      {"", 0, KYRNPLAY_NOT_A_TUNE},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const int result = kyrnplay_probe(cases[i].bytes, cases[i].size);
    if (result != cases[i].result) fprintf(stderr, "probe case %u: %d\n", (unsigned)i, result);
    CHECK(result == cases[i].result);
  }
  CHECK(kyrnplay_probe(tune->bytes, tune->size) == KYRNPLAY_OK);
  CHECK(kyrnplay_probe(tune->bytes, 20) == KYRNPLAY_OK); /* cut short: opening it tells */
  CHECK(kyrnplay_probe(NULL, 0) == KYRNPLAY_NOT_A_TUNE);
  CHECK(kyrnplay_probe(NULL, 17) == KYRNPLAY_ERROR_ARGUMENT);
}

/* The length of the whole playing is what the renders give, for each repeat count with and
 * without the fade; one pass with the fade is tuneplay --loops 1's WAV. For ever: -1. */
static void length_is_the_renders(const Bytes* tune, const Bytes* wav) {
  struct {
    int32_t repeat;
    int fade;
  } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  size_t wav_count = 0, frames = 0, i;
  double lengths[4];
  kyrnplay_tune* t;
  wav_samples(wav, &wav_count);
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int16_t* all;
    t = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
    kyrnplay_set_repeat(t, cases[i].repeat);
    kyrnplay_set_fade(t, cases[i].fade);
    lengths[i] = kyrnplay_length(t);
    all = render_all(t, 1, 49716 * 400, 65536, &frames);
    if (floor(lengths[i] * 49716 + 0.5) != (double)frames) {
      fprintf(stderr, "length case %u: %.9f s, %u frames\n", (unsigned)i, lengths[i],
              (unsigned)frames);
    }
    CHECK(floor(lengths[i] * 49716 + 0.5) == (double)frames);
    CHECK(kyrnplay_length(t) == lengths[i]); /* rendering did not move it */
    free(all);
    kyrnplay_close(t);
  }
  CHECK(floor(lengths[1] * 49716 + 0.5) == (double)wav_count);
  CHECK(lengths[1] > lengths[0] + 1.9 && lengths[2] > lengths[0] + 1);
  t = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  CHECK(kyrnplay_length(t) == -1);
  kyrnplay_set_repeat(t, 0);
  kyrnplay_set_fade(t, 0);
  CHECK(kyrnplay_length(t) == lengths[0]); /* a new count is found anew */
  kyrnplay_close(t);
  CHECK(kyrnplay_length(NULL) == -1);
}

/* One pass: the loop watch's ticks at the timer's rate (2,943 ticks of 18.2065 Hz for the intro's
 * tune), and the render that ends at the first loop without a fade is as long, within a tick. */
static void duration_is_the_loop_watchs(const Bytes* tune) {
  kyrnplay_tune* t = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  const double tick = 65536.0 / 1193182.0;
  const double duration = kyrnplay_duration(t);
  size_t frames = 0;
  int16_t* all;
  CHECK(fabs(duration - 2943 * tick) < 1e-9);
  kyrnplay_set_repeat(t, 0);
  kyrnplay_set_fade(t, 0);
  all = render_all(t, 1, 49716 * 200, 65536, &frames);
  CHECK((double)frames / 49716 <= duration + 0.001 && (double)frames / 49716 >= duration - tick);
  CHECK(kyrnplay_duration(t) == duration); /* the tune's own state was not touched */
  free(all);
  kyrnplay_close(t);
}

typedef struct {
  const Bytes* tune;
  int16_t* out;
  size_t frames;
} ThreadRender;

static void* render_on_a_thread(void* argument) {
  ThreadRender* job = argument;
  kyrnplay_tune* t = kyrnplay_open_memory(job->tune->bytes, job->tune->size, 44100, 2, NULL);
  job->out = render_all(t, 2, 44100 * 6, 1024, &job->frames);
  kyrnplay_close(t);
  return NULL;
}

static void threads_are_independent(const Bytes* tune) {
  ThreadRender alone = {NULL, NULL, 0}, jobs[2] = {{NULL, NULL, 0}, {NULL, NULL, 0}};
  pthread_t threads[2];
  int i;
  alone.tune = tune;
  render_on_a_thread(&alone);
  for (i = 0; i < 2; ++i) {
    jobs[i].tune = tune;
    CHECK(pthread_create(&threads[i], NULL, render_on_a_thread, &jobs[i]) == 0);
  }
  for (i = 0; i < 2; ++i) {
    pthread_join(threads[i], NULL);
    CHECK(jobs[i].frames == alone.frames && memcmp(jobs[i].out, alone.out, alone.frames * 4) == 0);
    free(jobs[i].out);
  }
  free(alone.out);
}

/* Out of memory is a code, never a crash: with the address space only a little larger than what
 * the process uses, the tune's machine, its buffers or its thread's stack cannot be had.
 * (Not under AddressSanitizer, whose own allocator aborts instead.) */
static void out_of_memory_is_a_code(const Bytes* tune) {
#if !defined(__SANITIZE_ADDRESS__)
  struct rlimit old, tight;
  long pages = 0;
  int error = 0;
  kyrnplay_tune* t;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm || fscanf(statm, "%ld", &pages) != 1 || getrlimit(RLIMIT_AS, &old) != 0) {
    if (statm) fclose(statm);
    return;
  }
  fclose(statm);
  tight = old;
  tight.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + 256 * 1024;
  if (setrlimit(RLIMIT_AS, &tight) != 0) return;
  t = kyrnplay_open_memory(tune->bytes, tune->size, 48000, 2, &error);
  setrlimit(RLIMIT_AS, &old);
  CHECK(t == NULL);
  CHECK(error == KYRNPLAY_ERROR_MEMORY);
  kyrnplay_close(t);
#else
  (void)tune;
#endif
}

typedef struct {
  size_t count;
  uint64_t last_sample;
  int in_order;
} Writes;

static void on_write(void* user, uint8_t reg, uint8_t value, uint64_t sample) {
  Writes* writes = user;
  (void)reg;
  (void)value;
  if (sample < writes->last_sample) writes->in_order = 0;
  writes->last_sample = sample;
  ++writes->count;
}

/* The description, the layout, the channels, the volume, the pause and the chip's writes. */
static void the_tune_and_its_controls(const Bytes* tune) {
  kyrnplay_tune* t = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  kyrnplay_layout layout;
  kyrnplay_channel channel;
  kyrnplay_position before, after;
  Writes writes = {0, 0, 1};
  size_t frames = 0;
  int keys_on = 0, c;
  int16_t* ignored;
  CHECK(strncmp(kyrnplay_description(t), "KyRN '96", 8) == 0);
  CHECK(kyrnplay_get_layout(t, &layout) == 0);
  CHECK(layout.orders == 50 && layout.patterns > 0 && layout.instruments > 0);
  CHECK(fabs(layout.timer_hz - 1193182.0 / 65536) < 1e-9);
  CHECK(kyrnplay_set_write_callback(t, on_write, &writes) == 0);
  ignored = render_all(t, 1, 49716 * 3, 4096, &frames);
  free(ignored);
  CHECK(writes.count > 100 && writes.in_order);
  CHECK(writes.last_sample < 49716 * 3 + 100);
  for (c = 0; c < KYRNPLAY_CHANNELS; ++c) {
    CHECK(kyrnplay_get_channel(t, c, &channel) == 0);
    keys_on += channel.key_on;
    CHECK(channel.octave >= 0 && channel.octave <= 7 && channel.volume >= 0 &&
          channel.volume <= 63);
    CHECK(channel.note >= 0 && channel.note <= 12 && (channel.note == 0) == (channel.fnum == 0));
  }
  CHECK(keys_on > 0);
  CHECK(kyrnplay_volume(t) == 64);
  CHECK(kyrnplay_set_volume(t, 32) == 0 && kyrnplay_volume(t) == 32);
  CHECK(kyrnplay_set_paused(t, 1) == 0 && kyrnplay_paused(t) == 1);
  kyrnplay_get_position(t, &before);
  ignored = render_all(t, 1, 49716 * 2, 4096, &frames);
  free(ignored);
  kyrnplay_get_position(t, &after);
  CHECK(frames == 49716 * 2 && after.seconds > before.seconds + 1.9);
  CHECK(after.order == before.order && after.line == before.line);
  CHECK(kyrnplay_set_paused(t, 0) == 0 && kyrnplay_paused(t) == 0);
  CHECK(kyrnplay_set_write_callback(t, NULL, NULL) == 0);
  {
    char text[KYRNPLAY_LINE_TEXT_SIZE], small[5];
    int line, entries = 0;
    for (line = 0; line < 64; ++line) {
      CHECK(kyrnplay_pattern_line(t, 0, line, text, sizeof text) == 0);
      CHECK(strlen(text) == KYRNPLAY_LINE_TEXT_SIZE - 1);
      if (strcmp(text,
                 "--- -- ---|--- -- ---|--- -- ---|--- -- ---|--- -- ---|--- -- ---|"
                 "--- -- ---|--- -- ---|--- -- ---") != 0) {
        ++entries;
      }
    }
    CHECK(entries > 0);
    CHECK(kyrnplay_pattern_line(t, 0, 0, small, sizeof small) == 0 && strlen(small) == 4);
    CHECK(kyrnplay_pattern_line(t, 50, 0, text, sizeof text) == KYRNPLAY_ERROR_ARGUMENT);
    CHECK(kyrnplay_pattern_line(t, 0, 64, text, sizeof text) == KYRNPLAY_ERROR_ARGUMENT);
    CHECK(kyrnplay_pattern_line(t, 0, 0, NULL, 10) == KYRNPLAY_ERROR_ARGUMENT);
  }
  CHECK(kyrnplay_version_number() ==
        KYRNPLAY_VERSION_MAJOR * 10000 + KYRNPLAY_VERSION_MINOR * 100 + KYRNPLAY_VERSION_PATCH);
  {
    char text[32];
    snprintf(text, sizeof text, "%d.%d.%d", KYRNPLAY_VERSION_MAJOR, KYRNPLAY_VERSION_MINOR,
             KYRNPLAY_VERSION_PATCH);
    CHECK(strcmp(kyrnplay_version(), text) == 0);
  }
  kyrnplay_close(t);
}

/* Renders `frames` float frames (mono) with the tap on and measures the tap against the mix:
 * the largest |sum of the channels - mix|, that among the frames whose sum is below the DAC's
 * exact range (512 / 32,768), and each channel's peak. Returns the frames rendered. */
typedef struct {
  double worst, worst_exact;
  double peak[KYRNPLAY_CHANNELS];
  size_t held;
} TapCheck;

static size_t render_tapped(kyrnplay_tune* t, float* mix, size_t frames, uint16_t muted,
                            TapCheck* check) {
  static float channel[KYRNPLAY_CHANNELS][80000];
  const size_t made = kyrnplay_render_float(t, mix, frames);
  const size_t first = made > KYRNPLAY_TAP_FRAMES ? made - KYRNPLAY_TAP_FRAMES : 0;
  size_t i;
  int c;
  memset(check, 0, sizeof *check);
  for (c = 0; c < KYRNPLAY_CHANNELS; ++c) {
    check->held = kyrnplay_channel_samples(t, c, channel[c], 80000);
  }
  CHECK(check->held == made - first);
  for (i = 0; i < check->held; ++i) {
    double sum = 0, d;
    for (c = 0; c < KYRNPLAY_CHANNELS; ++c) {
      if (!(muted >> c & 1)) sum += channel[c][i];
      if (fabs(channel[c][i]) > check->peak[c]) check->peak[c] = fabs(channel[c][i]);
    }
    d = fabs(sum - mix[first + i]);
    if (d > check->worst) check->worst = d;
    if (fabs(sum) < 512.0 / 32768 && d > check->worst_exact) check->worst_exact = d;
  }
  return made;
}

/* The tap at the chip's rate: the channels' sum is the mix, exactly below 512 and within the
 * DAC's rounding above; the level is each channel's peak. Muting channel k takes exactly its
 * part out, leaves the chip's writes whole and holds across a seek; the calls' bad arguments. */
static void channels_one_by_one(const Bytes* tune) {
  static float mix[80000], muted_mix[80000];
  kyrnplay_tune* t = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  kyrnplay_tune* m = kyrnplay_open_memory(tune->bytes, tune->size, 0, 1, NULL);
  Writes whole = {0, 0, 1}, muted_writes = {0, 0, 1};
  TapCheck check, muted_check;
  float scratch[16];
  int c, loudest = 0, sounding = 0, block;
  CHECK(kyrnplay_channel_tap(t) == 0);
  CHECK(kyrnplay_channel_level(t, 0) == -1);
  CHECK(kyrnplay_render_float(t, mix, 1000) == 1000);
  CHECK(kyrnplay_channel_samples(t, 0, scratch, 16) == 0); /* the tap is off */
  CHECK(kyrnplay_set_channel_tap(t, 1) == 0 && kyrnplay_channel_tap(t) == 1);
  CHECK(kyrnplay_render_float(m, mix, 1000) == 1000);
  CHECK(kyrnplay_set_channel_tap(m, 1) == 0);
  kyrnplay_set_write_callback(t, on_write, &whole);
  kyrnplay_set_write_callback(m, on_write, &muted_writes);

  /* Three seconds in blocks, the whole first: which channels sound, the loudest. */
  for (block = 0; block < 3; ++block) {
    CHECK(render_tapped(t, mix, 49716, 0, &check) == 49716);
    CHECK(check.worst_exact == 0 && check.worst <= 63.0 / 32768);
    for (c = 0; c < KYRNPLAY_CHANNELS; ++c) {
      CHECK(kyrnplay_channel_level(t, c) == check.peak[c]);
      CHECK(check.peak[c] <= 0.25);
      if (block == 0) sounding += check.peak[c] > 0;
      if (check.peak[c] > check.peak[loudest]) loudest = c;
    }
  }
  CHECK(sounding >= 3);

  /* The same with the loudest channel muted: its part, and only it, is gone. */
  CHECK(kyrnplay_set_channel_mute(m, loudest, 1) == 0);
  CHECK(kyrnplay_muted_channels(m) == 1 << loudest);
  kyrnplay_seek_seconds(t, 0);
  kyrnplay_seek_seconds(m, 0);
  CHECK(kyrnplay_channel_samples(t, 0, scratch, 16) == 0 && kyrnplay_channel_level(t, 0) == 0);
  CHECK(kyrnplay_muted_channels(m) == 1 << loudest); /* across a seek */
  whole.count = muted_writes.count = 0;
  for (block = 0; block < 3; ++block) {
    size_t i, differ = 0;
    render_tapped(t, mix, 49716, 0, &check);
    render_tapped(m, muted_mix, 49716, (uint16_t)(1 << loudest), &muted_check);
    CHECK(muted_check.worst_exact == 0 && muted_check.worst <= 63.0 / 32768);
    for (c = 0; c < KYRNPLAY_CHANNELS; ++c) CHECK(muted_check.peak[c] == check.peak[c]);
    for (i = 0; i < 49716; ++i) differ += mix[i] != muted_mix[i];
    CHECK(differ > 1000);
  }
  CHECK(whole.count > 100 && muted_writes.count == whole.count);

  CHECK(kyrnplay_set_channel_mute(m, 3, 1) == 0 && kyrnplay_set_channel_mute(m, loudest, 0) == 0);
  CHECK(kyrnplay_muted_channels(m) == (loudest == 3 ? 0 : 1 << 3));
  CHECK(kyrnplay_set_muted_channels(m, 0x1FF) == 0 && kyrnplay_muted_channels(m) == 0x1FF);
  CHECK(kyrnplay_render_float(m, muted_mix, 1000) == 1000);
  {
    size_t i, loud = 0;
    for (i = 0; i < 1000; ++i) loud += muted_mix[i] != 0;
    CHECK(loud == 0); /* every channel muted: silence */
  }
  CHECK(kyrnplay_set_muted_channels(m, 0) == 0 && kyrnplay_muted_channels(m) == 0);

  CHECK(kyrnplay_set_channel_mute(m, 9, 1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_set_channel_mute(m, -1, 1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_set_muted_channels(m, 0x200) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_set_muted_channels(m, -1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_channel_level(m, 9) == -1 && kyrnplay_channel_level(m, -1) == -1);
  CHECK(kyrnplay_channel_samples(m, 9, scratch, 16) == 0);
  CHECK(kyrnplay_channel_samples(m, 0, NULL, 16) == 0);
  CHECK(kyrnplay_set_channel_tap(NULL, 1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_channel_tap(NULL) == 0 && kyrnplay_channel_level(NULL, 0) == -1);
  CHECK(kyrnplay_channel_samples(NULL, 0, scratch, 16) == 0);
  CHECK(kyrnplay_set_channel_mute(NULL, 0, 1) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_set_muted_channels(NULL, 0) == KYRNPLAY_ERROR_ARGUMENT);
  CHECK(kyrnplay_muted_channels(NULL) == 0);
  CHECK(kyrnplay_set_channel_tap(m, 0) == 0 && kyrnplay_channel_level(m, 0) == -1);
  kyrnplay_close(t);
  kyrnplay_close(m);
}

/* At 48,000 Hz stereo the tap is at the tune's rate, one value a frame, in step with the mix:
 * their sum is the mix but for the DAC's rounding through the filter. A render longer than
 * KYRNPLAY_TAP_FRAMES holds its last frames. */
static void channels_at_the_tunes_rate(const Bytes* tune) {
  static float stereo[2 * 80000], left[80000], channel[KYRNPLAY_CHANNELS][80000];
  kyrnplay_tune* t = kyrnplay_open_memory(tune->bytes, tune->size, 48000, 2, NULL);
  const size_t sizes[] = {4800, 70000};
  size_t s, i, held = 0;
  int c;
  kyrnplay_set_channel_tap(t, 1);
  for (s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
    const size_t made = kyrnplay_render_float(t, stereo, sizes[s]);
    const size_t first = made > KYRNPLAY_TAP_FRAMES ? made - KYRNPLAY_TAP_FRAMES : 0;
    double worst = 0;
    CHECK(made == sizes[s]);
    for (c = 0; c < KYRNPLAY_CHANNELS; ++c)
      held = kyrnplay_channel_samples(t, c, channel[c], 80000);
    CHECK(held == made - first);
    for (i = 0; i < made; ++i) left[i] = stereo[2 * i];
    for (i = 0; i < held; ++i) {
      double sum = 0;
      for (c = 0; c < KYRNPLAY_CHANNELS; ++c) sum += channel[c][i];
      if (fabs(sum - left[first + i]) > worst) worst = fabs(sum - left[first + i]);
    }
    CHECK(worst <= 80.0 / 32768);
  }
  kyrnplay_close(t);
}

int main(int argc, char** argv) {
  char path[4096];
  Bytes tune, loops1, rate48k;
  if (argc != 3) {
    fprintf(stderr, "usage: c_api_test TUNE SCRATCH\n");
    return 2;
  }
  tune = read_file(argv[1]);
  snprintf(path, sizeof path, "%s/loops1.wav", argv[2]);
  loops1 = read_file(path);
  snprintf(path, sizeof path, "%s/rate48k.wav", argv[2]);
  rate48k = read_file(path);
  if (!tune.bytes || !loops1.bytes || !rate48k.bytes) {
    fprintf(stderr, "c_api_test: cannot read the tune or tuneplay's renders\n");
    return 2;
  }
  out_of_memory_is_a_code(&tune); /* first: no freed memory or thread stack to take again */
  bad_inputs(&tune, argv[2]);
  bad_calls_on_a_tune(&tune);
  render_is_tuneplays(&tune, &loops1);
  resampled_is_tuneplays(&tune, &rate48k);
  seek_is_playing(&tune);
  seconds_are_the_sounds(&tune);
  duration_is_the_loop_watchs(&tune);
  probe_is_the_players_first_check(&tune);
  length_is_the_renders(&tune, &loops1);
  threads_are_independent(&tune);
  the_tune_and_its_controls(&tune);
  channels_one_by_one(&tune);
  channels_at_the_tunes_rate(&tune);
  free(tune.bytes);
  free(loops1.bytes);
  free(rate48k.bytes);
  if (failures) fprintf(stderr, "c_api_test: %d checks failed\n", failures);
  return failures ? 1 : 0;
}
