/* What the C tests of libkyrnplay share: a check that counts its failures and goes on, and a
 * file read whole. C99, one test program per file, so the definitions are static here. */
#ifndef KYRNPLAY_TESTS_C_CHECK_H
#define KYRNPLAY_TESTS_C_CHECK_H

#include <stdio.h>
#include <stdlib.h>

static int failures = 0;

#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

typedef struct {
  unsigned char* bytes;
  size_t size;
} Bytes;

/* The whole file; no bytes when it cannot be read. */
static Bytes read_file(const char* path) {
  Bytes file = {NULL, 0};
  FILE* in = fopen(path, "rb");
  long size;
  if (!in) return file;
  fseek(in, 0, SEEK_END);
  size = ftell(in);
  fseek(in, 0, SEEK_SET);
  file.bytes = malloc((size_t)size + 1);
  file.size = fread(file.bytes, 1, (size_t)size, in);
  fclose(in);
  return file;
}

#endif
