// Which presenter (presenter.h) draws a window, chosen once when it opens.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "host/window/presenter.h"

namespace host {

struct PresenterChoice {
  std::unique_ptr<Presenter> presenter;  // null: the window cannot be drawn
  std::string why;                       // one line, for SDL's log (video, info)
};

// A graphics card's OpenGL (or another accelerated renderer) draws through textures. Where the
// renderer is software (Mesa's llvmpipe or softpipe, SDL's own), the picture is scaled on the CPU
// instead: into X11 shared memory from the program's thread where the server shares memory with
// this process, else into SDL's window surface. Must be called before any other renderer or
// surface is made for `window` (SDL_HINT_FRAMEBUFFER_ACCELERATION is read at the first).
PresenterChoice ChoosePresenter(SDL_Window* window, double aspect);

}  // namespace host
