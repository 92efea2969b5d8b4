// This executable's EmbeddedTuneOffset: the byte offset of the tune in its own file.
//
// The linker leaves the marker here; the build's post-link step (tune-embed) replaces it with the
// size of the program image and appends the tune behind that image. Every executable that
// carries the tune compiles this file for itself, so each gets the value that fits its own image.
#include <cstdint>

#include "tools/tune-embed/tune_embedding.h"

extern "C" {
extern const volatile uint32_t EmbeddedTuneOffset;
[[gnu::used]] const volatile uint32_t EmbeddedTuneOffset = tune_embedding::kUnpatchedOffset;
}
