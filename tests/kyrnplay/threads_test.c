/* Two different tunes on two threads at once, each asked for everything a player asks of a tune
 * (PCM in blocks, a seek back and one forward, the position, the volume, the chip writes), give
 * what each gives when it plays alone. Built with ThreadSanitizer too (CMAKE_BUILD_TYPE=Tsan),
 * where it also shows that nothing inside a tune (its machine, its program's thread) is shared.
 *
 * threads_test TUNE_A TUNE_B */
#define _POSIX_C_SOURCE 200809L
#include <kyrnplay.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_check.h"

enum { kBlock = 1000, kBlocks = 150 };

/* One tune's playing and what came of it. */
typedef struct {
  const Bytes* tune;
  int32_t rate, channels;
  int16_t* pcm;               /* kBlocks blocks of kBlock frames */
  size_t frames;              /* frames rendered in all */
  kyrnplay_position position; /* at the end */
  uint32_t writes;            /* chip writes seen */
  uint32_t write_sum;         /* of their registers, values and sample times */
  int error;
} Playing;

static void on_write(void* user, uint8_t reg, uint8_t value, uint64_t sample) {
  Playing* playing = user;
  ++playing->writes;
  playing->write_sum = playing->write_sum * 31u + reg * 257u + value + (uint32_t)sample;
}

static void* play(void* argument) {
  Playing* p = argument;
  size_t block;
  kyrnplay_tune* t =
      kyrnplay_open_memory(p->tune->bytes, p->tune->size, p->rate, p->channels, &p->error);
  if (!t) return NULL;
  kyrnplay_set_write_callback(t, on_write, p);
  p->pcm = malloc((size_t)kBlock * kBlocks * (size_t)p->channels * sizeof(int16_t));
  for (block = 0; block < kBlocks; ++block) {
    if (block == kBlocks / 3) kyrnplay_seek_seconds(t, 0.5); /* back: the machine again */
    if (block == kBlocks / 2) kyrnplay_seek_order(t, 1);     /* on, to an order entry */
    if (block == 2 * kBlocks / 3) kyrnplay_set_volume(t, 40);
    p->frames += kyrnplay_render_s16(t, p->pcm + block * kBlock * (size_t)p->channels, kBlock);
  }
  kyrnplay_get_position(t, &p->position);
  kyrnplay_close(t);
  return NULL;
}

static int same(const Playing* a, const Playing* b) {
  return a->error == 0 && b->error == 0 && a->frames == b->frames &&
         memcmp(a->pcm, b->pcm, a->frames * (size_t)a->channels * sizeof(int16_t)) == 0 &&
         a->writes == b->writes && a->write_sum == b->write_sum &&
         a->position.seconds == b->position.seconds && a->position.order == b->position.order &&
         a->position.line == b->position.line;
}

int main(int argc, char** argv) {
  Bytes tunes[2];
  /* Each tune its own way: the chip's rate in mono, and resampled in stereo. */
  const int32_t rates[2] = {0, 44100}, channels[2] = {1, 2};
  Playing alone[2], together[2];
  pthread_t threads[2];
  int i;
  if (argc != 3) {
    fprintf(stderr, "usage: threads_test TUNE_A TUNE_B\n");
    return 2;
  }
  for (i = 0; i < 2; ++i) {
    tunes[i] = read_file(argv[1 + i]);
    if (!tunes[i].bytes) {
      fprintf(stderr, "threads_test: cannot read %s\n", argv[1 + i]);
      return 2;
    }
    memset(&alone[i], 0, sizeof alone[i]);
    alone[i].tune = &tunes[i];
    alone[i].rate = rates[i];
    alone[i].channels = channels[i];
    together[i] = alone[i];
    play(&alone[i]);
    CHECK(alone[i].error == 0 && alone[i].writes > 0);
  }
  for (i = 0; i < 2; ++i) CHECK(pthread_create(&threads[i], NULL, play, &together[i]) == 0);
  for (i = 0; i < 2; ++i) {
    pthread_join(threads[i], NULL);
    CHECK(same(&together[i], &alone[i]));
    free(together[i].pcm);
    free(alone[i].pcm);
    free(tunes[i].bytes);
  }
  if (failures) fprintf(stderr, "threads_test: %d checks failed\n", failures);
  return failures ? 1 : 0;
}
