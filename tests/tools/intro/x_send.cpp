// x-send: a test helper that acts on an X11 window found by its title, as a user would.
//
//   x-send TITLE key KEYSYM [ctrl]   focus the window and press and release the key
//   x-send TITLE close               ask the window to close (WM_DELETE_WINDOW)
//   x-send TITLE wait                wait until the window exists (up to 20 s)
//   x-send TITLE grab FILE           write the whole screen, as the server shows it with the
//                                    window on it, to FILE as a binary PPM (needs no MIT-SHM,
//                                    which ffmpeg's x11grab waits for forever where it is off)
//
// Exit code 0, 1 when the window is not there, 2 for bad arguments. Uses XSendEvent, so it
// needs nothing beyond Xlib (no XTest extension, no window manager).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// A window may go away between the listing of its parent's children and the questions asked of
// it (the program under test opens and closes helper windows while it starts). Xlib's default
// handler ends the process on that BadWindow; here the call just fails and the search goes on.
int IgnoreVanishedWindow(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadMatch) return 0;
  char text[256];
  XGetErrorText(error->display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "x-send: X error: %s\n", text);
  return 0;
}

Window FindByTitle(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    const bool match = title == name;
    XFree(name);
    if (match) return window;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    found = FindByTitle(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

void SendKey(Display* display, Window window, KeySym keysym, bool ctrl) {
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XKeyEvent event{};
  event.display = display;
  event.window = window;
  event.root = DefaultRootWindow(display);
  event.subwindow = None;
  event.time = CurrentTime;
  event.same_screen = True;
  event.state = ctrl ? ControlMask : 0;
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  if (ctrl) {
    event.type = KeyPress;
    event.keycode = control;
    event.state = 0;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    event.state = ControlMask;
  }
  event.keycode = XKeysymToKeycode(display, keysym);
  event.type = KeyPress;
  XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  event.type = KeyRelease;
  XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
  if (ctrl) {
    event.keycode = control;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
  }
  XSync(display, False);
}

void SendClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

// The root window's pixels as a binary PPM; false when they cannot be read or written.
bool GrabScreen(Display* display, const char* path) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, root, &attributes) == 0) return false;
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  std::FILE* file = std::fopen(path, "wb");
  bool written = file != nullptr;
  if (written) {
    std::fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height && written; ++y) {
      for (int x = 0; x < image->width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                      static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        written = std::fwrite(rgb, 1, 3, file) == 3;
      }
    }
    written = std::fclose(file) == 0 && written;
  }
  XDestroyImage(image);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x-send TITLE key KEYSYM [ctrl] | close | wait | grab FILE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x-send: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(&IgnoreVanishedWindow);
  const std::string title = argv[1];
  const std::string action = argv[2];
  Window window = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((window = FindByTitle(display, DefaultRootWindow(display), title)) == 0 &&
         action == "wait" && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  int result = 0;
  if (window == 0) {
    std::fprintf(stderr, "x-send: no window titled '%s'\n", title.c_str());
    result = 1;
  } else if (action == "key" && argc >= 4) {
    const KeySym keysym = XStringToKeysym(argv[3]);
    if (keysym == NoSymbol) {
      std::fprintf(stderr, "x-send: unknown key '%s'\n", argv[3]);
      result = 2;
    } else {
      SendKey(display, window, keysym, argc >= 5 && std::strcmp(argv[4], "ctrl") == 0);
    }
  } else if (action == "close") {
    SendClose(display, window);
  } else if (action == "grab" && argc >= 4) {
    if (!GrabScreen(display, argv[3])) {
      std::fprintf(stderr, "x-send: could not grab the screen to %s\n", argv[3]);
      result = 1;
    }
  } else if (action != "wait") {
    result = 2;
  }
  XCloseDisplay(display);
  return result;
}
