/* libkyrnplay's speed and size, for scripts/bench (a tool, not a test): the intro's tune rendered
 * through one pass and its fade at a rate and channel count, its speed as a multiple of real time
 * on one core (the process's CPU time), and the memory an open tune holds (the resident size's
 * growth while one is open and rendering, in KiB).
 *
 *   kyrnplay-bench TUNE RATE CHANNELS [tap]
 * prints: "<x real time> <KiB of one open tune>". With "tap" the channel tap is on and each
 * block's nine channels are read back with their levels, as a program's scopes and meters do. */
#define _POSIX_C_SOURCE 200809L
#include <kyrnplay.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long resident_kib(void) {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(statm);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

static double cpu_seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return (double)now.tv_sec + now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  static int16_t pcm[2 * 4096];
  static float scope[4096];
  int32_t rate, channels, c;
  int tap;
  double levels = 0;
  int error = 0;
  long before, open_kib;
  double started, used;
  size_t frames, total = 0;
  kyrnplay_tune* tune;
  tap = argc == 5 && strcmp(argv[4], "tap") == 0;
  if (argc != 4 && !tap) {
    fprintf(stderr, "usage: kyrnplay-bench TUNE RATE CHANNELS [tap]\n");
    return 2;
  }
  rate = (int32_t)atol(argv[2]);
  channels = (int32_t)atol(argv[3]);
  before = resident_kib();
  started = cpu_seconds();
  tune = kyrnplay_open_file(argv[1], rate, channels, &error);
  if (!tune) {
    fprintf(stderr, "kyrnplay-bench: %s\n", kyrnplay_error_text(error));
    return 1;
  }
  kyrnplay_set_repeat(tune, 0);
  kyrnplay_set_channel_tap(tune, tap);
  while ((frames = kyrnplay_render_s16(tune, pcm, 4096)) > 0) {
    total += frames;
    for (c = 0; tap && c < KYRNPLAY_CHANNELS; ++c) {
      kyrnplay_channel_samples(tune, c, scope, frames);
      levels += kyrnplay_channel_level(tune, c);
    }
  }
  if (levels < 0) return 1; /* keeps the reads */
  used = cpu_seconds() - started;
  open_kib = resident_kib() - before;
  kyrnplay_close(tune);
  printf("%.0f %ld\n", (double)total / (rate ? rate : KYRNPLAY_CHIP_RATE) / used, open_kib);
  return 0;
}
