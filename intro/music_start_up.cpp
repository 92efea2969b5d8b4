#include "intro/music_start_up.h"

namespace intro {

// The silent intro: no player yet, nothing to start.
void MusicStartUp::Start() {}

}  // namespace intro
