// tune-embed: the build's post-link step for an executable that carries the tune.
//
//   tune-embed EXECUTABLE TUNE TITLE AUTHOR GROUP DATE
//
// Writes the program image's size into the executable's EmbeddedTuneOffset and appends the tune,
// the end-of-file mark and the SAUCE record (see tune_embedding.h). Exit code 0, or 1 with one
// line on standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/tune-embed/tune_embedding.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: tune-embed EXECUTABLE TUNE TITLE AUTHOR GROUP DATE\n");
    return 1;
  }
  std::string error;
  std::vector<uint8_t> tune;
  if (!tune_embedding::ReadFile(argv[2], tune, error) ||
      !tune_embedding::Embed(argv[1], tune, {argv[3], argv[4], argv[5], argv[6]}, error)) {
    std::fprintf(stderr, "tune-embed: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
