#include "host/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/picture_layout.h"
#include "host/program_thread.h"
#include "host/quiet_stderr.h"
#include "host/window/choose_presenter.h"
#include "host/window/frame_pacer.h"
#include "host/window/screenshot.h"
#include "host/window/sdl_keys.h"
#include "host/window/x11_shared_image.h"

namespace host {
namespace {

// The key that closing the window stands for.
constexpr uint16_t kCloseKeyWord = 0x011B;  // Escape
// Longest sleep between looks at the program when nothing wakes the window.
constexpr int kIdleWaitMs = 250;
// The least time to spare in which the program's thread draws the whole window.
constexpr platform::EmuTime kWholeDrawLeadNs = 8 * platform::kNsPerMs;

// The largest whole scale not above `wanted` whose window fits the desktop.
int FittingScale(int wanted, int base_width, int base_height) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    return wanted;
  }
  int scale = wanted;
  while (scale > 1 && (base_width * scale > usable.w || base_height * scale > usable.h)) --scale;
  return scale;
}

// SDL falls back to drivers that draw nowhere ("offscreen", "dummy") when no display answers.
// Such a window counts as a display only when the user asked for that driver by name.
bool DrawsSomewhere() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return true;
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  return wanted != nullptr && name == wanted;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options) {
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  }
  if (!DrawsSomewhere()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::string why;
  std::unique_ptr<SdlWindow> window = OpenOnDisplay(options, why);
  // Out here, where standard error is no longer kept quiet; SDL's log shows it at the video
  // category's info priority.
  if (!why.empty()) {
    SDL_LogInfo(SDL_LOG_CATEGORY_VIDEO, "%s: the window draws through %s", options.program.c_str(),
                why.c_str());
  }
  if (window == nullptr) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return window;
}

std::unique_ptr<SdlWindow> SdlWindow::OpenOnDisplay(const WindowOptions& options,
                                                    std::string& why) {
  std::unique_ptr<SdlWindow> window(new SdlWindow());
  window->options_ = options;
  QuietStderr quiet;
  const int base_width = kPictureColumns;
  const int base_height = options.square_pixels ? kPictureRows : 240;
  const int scale = FittingScale(std::max(1, options.scale), base_width, base_height);
  // Fullscreen comes once the window is there, as the key gives it, so that a display server
  // which does not grant it gets a window covering the screen all the same.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       base_width * scale, base_height * scale, flags);
  if (window->window_ == nullptr) return nullptr;
  SDL_SetWindowMinimumSize(window->window_, kPictureColumns / 2, kPictureRows / 2);

  PresenterChoice choice =
      ChoosePresenter(window->window_, options.square_pixels ? kSquarePixelAspect : kMonitorAspect);
  why = choice.why;
  if (choice.presenter == nullptr) return nullptr;  // the terminal takes over
  window->presenter_ = std::move(choice.presenter);
  window->draws_while_program_waits_ =
      window->presenter_->DrawingThread() == Presenter::Thread::kProgram;
  window->wake_event_ = SDL_RegisterEvents(1);
  if (window->wake_event_ == static_cast<uint32_t>(-1)) return nullptr;
  SDL_StopTextInput();
  if (options.fullscreen) window->SetFullscreen(true);
  return window;
}

SdlWindow::~SdlWindow() {
  presenter_.reset();  // it lets go of the window (and its renderer) before the window goes
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlWindow::Wake() {
  if (wake_pending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

void SdlWindow::OnRefresh(platform::Machine& machine, uint64_t refresh) {
  LiveFrontEnd::OnRefresh(machine, refresh);
  recording_.OnRefresh(machine, refresh);
}

void SdlWindow::OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) {
  LiveFrontEnd::OnOplWrite(reg, value, time);
  recording_.OnOplWrite(reg, value, time);
}

void SdlWindow::OnProgramIdle(platform::EmuTime time_left) {
  // While the server still reads the last frame the newest waits in the store for the next
  // wait; what changed meanwhile is found against the frame drawn last, so nothing is lost.
  if (!draws_while_program_waits_) return;
  const bool whole = redraw_.load();
  if (LastRefresh() == shown_.refresh && !whole) return;  // nothing new to show
  // A whole window at a large size takes milliseconds: it waits for a wait long enough that the
  // program's next event (a timer tick, say) is not late for it.
  if (whole && time_left < kWholeDrawLeadNs) return;
  if (presenter_->Ready()) ShowNewest();
}

void SdlWindow::TakeInput(platform::Machine& machine, const ProgramThread& program) {
  if (draws_while_program_waits_) {
    // The program's thread draws; this one only wakes for the user and the program's end.
    while (!program.Finished()) TakeEvents(kIdleWaitMs, machine);
    return;
  }
  FramePacer pacer(FramePacer::Clock::now());
  while (!program.Finished()) {
    TakeEvents(pacer.WaitMs(FramePacer::Clock::now(), kIdleWaitMs), machine);
    const FramePacer::Clock::time_point now = FramePacer::Clock::now();
    if (!pacer.Due(now) && !redraw_.load()) continue;
    const bool found = ShowNewest();
    pacer.Looked(now, found, shown_.published);
  }
}

void SdlWindow::TakeEvents(int timeout_ms, platform::Machine& machine) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout_ms) == 0) return;
  HandleEvent(event, machine);
  while (SDL_PollEvent(&event) != 0) HandleEvent(event, machine);
}

bool SdlWindow::ShowNewest() {
  ChangedTiles changed;
  std::vector<Rect> changed_pixels;  // worked out once: begun, then presented
  const bool newer = frames_.TakeIfNewer(spare_);
  if (newer) {
    changed = ChangedTiles::Between(shown_, spare_);
    changed_pixels = changed.PixelRects();
    {
      std::lock_guard lock(shown_mutex_);
      std::swap(shown_, spare_);
    }
    presenter_->BeginFrame(shown_, changed_pixels);
  }
  const bool whole = redraw_.exchange(false);
  if (whole) changed = ChangedTiles::All();
  if (changed.Any()) presenter_->Present(changed_pixels, whole);
  return newer;
}

void SdlWindow::HandleEvent(const SDL_Event& event, platform::Machine& machine) {
  if (event.type == wake_event_) {
    wake_pending_.store(false);
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      machine.PostKey(kCloseKeyWord);
      return;
    case SDL_WINDOWEVENT:
      redraw_ = true;  // exposed, resized, moved to another display: draw again
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      redraw_ = true;
      return;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const SdlKeyAction action = ActionForSdlKey(key.sym, key.scancode, key.mod);
      switch (action.kind) {
        case SdlKeyAction::Kind::kNone:
          return;
        case SdlKeyAction::Kind::kKeyWord:
          machine.PostKey(action.key_word);
          return;
        case SdlKeyAction::Kind::kCtrlBreak:
          machine.PostCtrlBreak();
          return;
        case SdlKeyAction::Kind::kToggleFullscreen:
          if (event.key.repeat == 0) ToggleFullscreen();
          return;
        case SdlKeyAction::Kind::kScreenshot:
          if (event.key.repeat == 0) SaveScreenshot();
          return;
        case SdlKeyAction::Kind::kToggleRecording:
          if (event.key.repeat == 0) recording_.Toggle();
          return;
      }
      return;
    }
    default:
      return;
  }
}

void SdlWindow::ToggleFullscreen() {
  SetFullscreen(!fullscreen_);
}

void SdlWindow::SetFullscreen(bool on) {
  if (on == fullscreen_) return;
  redraw_ = true;
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  if (!on) {
    fullscreen_ = false;
    if (!covering_) {
      SDL_SetWindowFullscreen(window_, 0);
      return;
    }
    covering_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    return;
  }
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
  fullscreen_ = true;
  // SDL waits a moment for the window manager to grant desktop fullscreen; without one (a bare
  // X server) the window keeps its size. Then the window itself is made to cover the display:
  // without borders, at the display's corner and of its size, which such a server grants at once.
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    int width = 0;
    int height = 0;
    SizeOnServer(window_, width, height);
    int wanted_width = 0;
    int wanted_height = 0;
    SDL_GetWindowSizeInPixels(window_, &wanted_width, &wanted_height);
    if (width == wanted_width && height == wanted_height) return;
  }
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
  SDL_SetWindowFullscreen(window_, 0);
  covering_ = true;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
}

void SdlWindow::SaveScreenshot() {
  // The frame on screen, copied under the lock: the program's thread may be the one drawing.
  Frame frame;
  {
    std::lock_guard lock(shown_mutex_);
    frame = shown_;
  }
  // One line on standard error either way: the user pressed a key and sees nothing else happen.
  Report(host::SaveScreenshot(frame, options_.file_prefix));
}

void SdlWindow::Report(const std::string& line) const {
  std::fprintf(stderr, "%s: %s\n", options_.program.c_str(), line.c_str());
}

std::unique_ptr<LiveFrontEnd> OpenWindow(const WindowOptions& options) {
  return SdlWindow::Open(options);
}

}  // namespace host
