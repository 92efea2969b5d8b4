// How the window's picture reaches the display: one interface, one way of drawing a file.
//
//   gpu_presenter      SDL's renderer: the picture as a texture, enlarged by whole factors on
//                      the graphics card and smoothly scaled to the window (the display's pace)
//   surface_presenter  SDL's window surface, scaled on the CPU (CanvasPainter), where OpenGL is
//                      itself software and two textured passes would cost most of a core
//   x11_presenter      the same CPU scaling into X11 shared memory on a connection of its own,
//                      drawn on the program's thread while it waits, never waiting for the server
//
// ChoosePresenter (choose_presenter.h) picks one when the window opens and says why. The window
// (sdl_window.h) keeps its events, its size and its keys; it hands each new frame to the
// presenter with the boxes that changed, then has it present.
#pragma once

#include <span>

#include "host/frame_store.h"
#include "host/picture_layout.h"

namespace host {

class Presenter {
 public:
  // Which thread draws: the window's, in its event loop at the display's pace, or the
  // program's, from OnProgramIdle while the program waits (so the window's thread sleeps until
  // the user does something).
  enum class Thread { kWindow, kProgram };

  virtual ~Presenter() = default;

  virtual Thread DrawingThread() const = 0;
  // False while the display still reads the last picture presented. Cheap: no round trip.
  virtual bool Ready() { return true; }
  // A new frame: its pixels inside `changed` (ChangedTiles::PixelRects against the frame begun
  // last; everything after a new mode) in the display's colours.
  virtual void BeginFrame(const Frame& frame, std::span<const Rect> changed) = 0;
  // Shows the picture: the parts of it inside `changed` or, when `whole` (a new frame size, an
  // exposure, a reset), all of it and its black borders, fitted to the window's size on the
  // display server (asked again only when `whole`).
  virtual void Present(std::span<const Rect> changed, bool whole) = 0;
};

}  // namespace host
