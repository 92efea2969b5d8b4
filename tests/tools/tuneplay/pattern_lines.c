/* The library's text of an order entry's pattern lines, for the pattern view's test in tmux:
 * pattern_lines TUNE ENTRY prints its 64 lines as "NN|" and kyrnplay_pattern_line's text. */
#include <kyrnplay.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: pattern_lines TUNE ENTRY\n");
    return 2;
  }
  int error = 0;
  kyrnplay_tune* tune = kyrnplay_open_file(argv[1], 48000, 1, &error);
  if (tune == NULL) {
    fprintf(stderr, "pattern_lines: %s: error %d\n", argv[1], error);
    return 1;
  }
  const int32_t entry = (int32_t)strtol(argv[2], NULL, 10);
  for (int32_t line = 0; line < 64; ++line) {
    char text[KYRNPLAY_LINE_TEXT_SIZE];
    if (kyrnplay_pattern_line(tune, entry, line, text, sizeof text) != 0) {
      fprintf(stderr, "pattern_lines: no order entry %d\n", (int)entry);
      kyrnplay_close(tune);
      return 1;
    }
    printf("%02d|%s\n", (int)line, text);
  }
  kyrnplay_close(tune);
  return 0;
}
