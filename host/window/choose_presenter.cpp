#include "host/window/choose_presenter.h"

#include "host/window/gpu_presenter.h"
#include "host/window/surface_presenter.h"
#include "host/window/x11_presenter.h"

namespace host {
namespace {

// Who draws for `renderer`: SDL's renderer name, and for OpenGL the driver's own name; whether
// that is software.
bool DrawsInSoftware(SDL_Renderer* renderer, std::string& name) {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  name = info.name != nullptr ? info.name : "?";
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (!name.starts_with("opengl")) return false;
  // The renderer's context is current: ask OpenGL who draws.
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* gl_name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  const std::string driver = gl_name != nullptr ? reinterpret_cast<const char*>(gl_name) : "";
  if (!driver.empty()) name += " (" + driver + ")";
  return driver.find("llvmpipe") != std::string::npos ||
         driver.find("softpipe") != std::string::npos ||
         driver.find("Software") != std::string::npos;
}

}  // namespace

PresenterChoice ChoosePresenter(SDL_Window* window, double aspect) {
  // A window surface made while this is unset is backed by an OpenGL texture, which Mesa's
  // software OpenGL rasterises at a cost of half a core; SDL reads it when the first renderer
  // (even its software one) makes the surface, so it is set before any.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) return {nullptr, "no SDL renderer for the window"};
  std::string name;
  if (!DrawsInSoftware(renderer, name)) {
    return {GpuPresenter::Open(window, renderer, aspect), "textures: " + name + " draws them"};
  }
  SDL_DestroyRenderer(renderer);  // the window surface takes over the window
  std::unique_ptr<SurfacePresenter> surface = SurfacePresenter::Open(window, aspect);
  if (surface == nullptr) {
    return {nullptr, name + " draws in software and the window surface cannot be scaled into"};
  }
  if (std::unique_ptr<X11Presenter> x11 = X11Presenter::Open(window, aspect)) {
    return {std::move(x11), name + " draws in software: CPU scaling into X11 shared memory"};
  }
  return {std::move(surface), name + " draws in software: CPU scaling into the window surface"};
}

}  // namespace host
