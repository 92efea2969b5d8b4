#include "host/window/x11_shared_image.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace host {

struct X11SharedImage::Connection {
  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  int completion_type = 0;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  bool awaiting_completion = false;
};

namespace {

// XShmAttach fails asynchronously, through the error handler, on a server that cannot reach
// this process's memory. Only the opening thread runs while it is installed.
bool attach_failed = false;
int NoteAttachFailure(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

// Each colour a whole byte of the low three, as the scaler blends them.
bool ColoursInLowBytes(const Visual& visual) {
  const unsigned long masks[] = {visual.red_mask, visual.green_mask, visual.blue_mask};
  unsigned long all = 0;
  for (unsigned long mask : masks) {
    if (mask != 0xFF && mask != 0xFF00 && mask != 0xFF0000) return false;
    all |= mask;
  }
  return all == 0xFFFFFF;
}

// The window's size as the server has it (a round trip).
bool GeometrySize(Display* display, ::Window window, int& width, int& height) {
  ::Window root = 0;
  int left = 0;
  int top = 0;
  unsigned server_width = 0;
  unsigned server_height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (XGetGeometry(display, window, &root, &left, &top, &server_width, &server_height, &border,
                   &depth) == 0) {
    return false;
  }
  width = static_cast<int>(server_width);
  height = static_cast<int>(server_height);
  return true;
}

// SDL's display connection and window id for `window`; false where it is not on X11.
bool OnX11(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void SizeOnServer(SDL_Window* window, int& width, int& height) {
  SDL_GetWindowSizeInPixels(window, &width, &height);
  SDL_SysWMinfo info;
  if (OnX11(window, info)) {
    GeometrySize(info.info.x11.display, info.info.x11.window, width, height);
  }
}

X11SharedImage::X11SharedImage() : x_(std::make_unique<Connection>()) {}

std::unique_ptr<X11SharedImage> X11SharedImage::Open(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!OnX11(window, info)) return nullptr;
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  std::unique_ptr<X11SharedImage> presenter(new X11SharedImage());
  Connection& x = *presenter->x_;
  x.display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (x.display == nullptr) return nullptr;
  x.window = info.info.x11.window;
  if (XShmQueryExtension(x.display) == False) return nullptr;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return nullptr;
  x.visual = attributes.visual;
  x.depth = attributes.depth;
  // The OpenGL visual that SDL may have given the window is often DirectColor: the same layout,
  // with the window's colormap in between, as for the window surface that SDL sends there.
  if (x.visual == nullptr || (x.visual->c_class != TrueColor && x.visual->c_class != DirectColor) ||
      !ColoursInLowBytes(*x.visual)) {
    return nullptr;
  }
  presenter->pixel_format_ = SDL_MasksToPixelFormatEnum(
      32, static_cast<Uint32>(x.visual->red_mask), static_cast<Uint32>(x.visual->green_mask),
      static_cast<Uint32>(x.visual->blue_mask), 0);
  x.gc = XCreateGC(x.display, x.window, 0, nullptr);
  x.completion_type = XShmGetEventBase(x.display) + ShmCompletion;
  // The first image proves that the server can read our memory.
  if (!presenter->MakeImage(std::max(1, attributes.width), std::max(1, attributes.height))) {
    return nullptr;
  }
  return presenter;
}

X11SharedImage::~X11SharedImage() {
  Connection& x = *x_;
  if (x.display == nullptr) return;
  FreeImage();
  if (x.gc != nullptr) XFreeGC(x.display, x.gc);
  XCloseDisplay(x.display);
}

bool X11SharedImage::MakeImage(int width, int height) {
  FreeImage();
  Connection& x = *x_;
  XImage* image =
      XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                      &x.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr) return false;
  if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
    XDestroyImage(image);
    return false;
  }
  x.segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  if (x.segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  void* memory = shmat(x.segment.shmid, nullptr, 0);
  // Marked for removal at once: it goes when both this process and the server have let go.
  shmctl(x.segment.shmid, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) {
    XDestroyImage(image);
    return false;
  }
  x.segment.shmaddr = image->data = static_cast<char*>(memory);
  x.segment.readOnly = False;
  attach_failed = false;
  auto* const previous_handler = XSetErrorHandler(NoteAttachFailure);
  const bool attached = XShmAttach(x.display, &x.segment) != False;
  XSync(x.display, False);
  XSetErrorHandler(previous_handler);
  if (!attached || attach_failed) {
    XDestroyImage(image);  // a shared-memory image's destroy leaves the memory alone
    shmdt(memory);
    return false;
  }
  x.image = image;
  x.awaiting_completion = false;
  return true;
}

void X11SharedImage::FreeImage() {
  Connection& x = *x_;
  if (x.image == nullptr) return;
  XShmDetach(x.display, &x.segment);
  XSync(x.display, False);  // the server has let go before the memory goes
  XDestroyImage(x.image);
  shmdt(x.segment.shmaddr);
  x.image = nullptr;
  x.awaiting_completion = false;
}

bool X11SharedImage::WindowSize(int& width, int& height) {
  return GeometrySize(x_->display, x_->window, width, height);
}

bool X11SharedImage::Ready() {
  Connection& x = *x_;
  XEvent event;
  while (x.awaiting_completion && XCheckTypedEvent(x.display, x.completion_type, &event)) {
    x.awaiting_completion = false;
  }
  return !x.awaiting_completion;
}

bool X11SharedImage::Begin(int width, int height, Canvas& canvas) {
  Connection& x = *x_;
  width = std::max(1, width);
  height = std::max(1, height);
  canvas.fresh = false;
  if (x.image == nullptr || x.image->width != width || x.image->height != height) {
    if (!MakeImage(width, height)) return false;
    canvas.fresh = true;
  }
  canvas.pixels = reinterpret_cast<uint32_t*>(x.image->data);
  canvas.pitch = x.image->bytes_per_line;
  canvas.width = width;
  canvas.height = height;
  return true;
}

void X11SharedImage::Send(std::span<const Rect> rects) {
  Connection& x = *x_;
  if (x.image == nullptr) return;
  std::vector<Rect> clipped;
  clipped.reserve(rects.size());
  for (const Rect& rect : rects) {
    const int left = std::max(0, rect.x);
    const int top = std::max(0, rect.y);
    const int right = std::min(x.image->width, rect.x + rect.width);
    const int bottom = std::min(x.image->height, rect.y + rect.height);
    if (right > left && bottom > top) clipped.push_back({left, top, right - left, bottom - top});
  }
  for (size_t i = 0; i < clipped.size(); ++i) {
    const Rect& r = clipped[i];
    const bool last = i + 1 == clipped.size();
    XShmPutImage(x.display, x.window, x.gc, x.image, r.x, r.y, r.x, r.y,
                 static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                 last ? True : False);
  }
  if (clipped.empty()) return;
  x.awaiting_completion = true;
  XFlush(x.display);
}

}  // namespace host
