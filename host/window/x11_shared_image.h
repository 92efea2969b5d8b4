// An SDL window's picture on X11 through shared memory, on a display connection of its own.
//
// SDL's window surface also puts its image through shared memory, but waits for the server's
// reply after every update (XSync), one more wake of the drawing thread each frame, and it must
// be drawn on the thread that pumps SDL's events. This connection belongs to whichever single
// thread draws, and waits for nothing: a frame's last put asks for a completion event, and the
// next frame is drawn into the shared image only once the server has finished reading the last.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>

#include "host/picture_layout.h"

namespace host {

// The size the display server really gave `window`, in pixels. SDL reports the size it asked
// for: an X server without a window manager never grants fullscreen, yet SDL then reports the
// screen's size (and keeps doing so after fullscreen is left again). On X11 the server is asked,
// on SDL's own connection (a round trip: ask when the window changed); elsewhere SDL's size
// stands.
void SizeOnServer(SDL_Window* window, int& width, int& height);

class X11SharedImage {
 public:
  // Null unless `window` is an X11 window on a server that shares memory with this process
  // (not a remote display) in 32-bit true colour with the colours in the low three bytes, as
  // the window surface's scaler writes them.
  static std::unique_ptr<X11SharedImage> Open(SDL_Window* window);
  ~X11SharedImage();
  X11SharedImage(const X11SharedImage&) = delete;
  X11SharedImage& operator=(const X11SharedImage&) = delete;

  // The canvas's layout as an SDL pixel format (SDL_PIXELFORMAT_RGB888 on most servers).
  uint32_t PixelFormat() const { return pixel_format_; }
  // The window's size on the server now, in pixels (a round trip: ask when it changed).
  bool WindowSize(int& width, int& height);
  // False while the server still reads the last frame sent. Cheap: no round trip.
  bool Ready();
  // The canvas for the next frame, `width` x `height` (fresh when the size changed); false if
  // none can be made.
  bool Begin(int width, int height, Canvas& canvas);
  // Sends these parts of the canvas to the same places in the window.
  void Send(std::span<const Rect> rects);

 private:
  struct Connection;  // Xlib's types stay in x11_presenter.cpp: its macros clash with C++ names
  X11SharedImage();
  bool MakeImage(int width, int height);
  void FreeImage();

  std::unique_ptr<Connection> x_;
  uint32_t pixel_format_ = SDL_PIXELFORMAT_UNKNOWN;
};

}  // namespace host
