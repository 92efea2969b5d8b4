#include "intro/music_start_up.h"

#include <cstdint>
#include <string>

// The byte offset of the tune in the executable file: the size of the program image that the
// build made. Each executable that carries the tune defines its own (tools/intro), and the build
// writes the image size into it after linking, before it appends the tune. This weak definition,
// the shipped file's offset, stands for programs built without a tune behind them (tests), which
// then find no tune there and play nothing.
extern "C" {
extern const volatile uint32_t EmbeddedTuneOffset;
[[gnu::weak]] const volatile uint32_t EmbeddedTuneOffset = 24'698;
}

namespace intro {

void MusicStartUp::Start() {
  music_.InstallPlayer();
  const std::string path = pc_.ExecutablePath();
  // Whatever the result, the intro goes on the same: silent when the tune cannot play.
  [[maybe_unused]] const player::PlayResult result =
      music_.PlayTuneFile(path, static_cast<int32_t>(EmbeddedTuneOffset), 0);
}

}  // namespace intro
