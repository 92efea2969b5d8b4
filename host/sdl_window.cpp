#include "host/sdl_window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "formats/indexed_png.h"
#include "formats/safe_output.h"
#include "host/picture_layout.h"
#include "host/program_thread.h"
#include "host/quiet_stderr.h"
#include "host/sdl_keys.h"

namespace host {
namespace {

// The key that closing the window stands for.
constexpr uint16_t kCloseKeyWord = 0x011B;  // Escape
// Longest sleep between looks at the program when nothing wakes the window.
constexpr int kIdleWaitMs = 250;
// How late after a retrace's start the window looks for its frame, so that the look never comes
// just before the program has published it; and how soon it looks again when it came too early.
constexpr auto kLookMargin = std::chrono::microseconds(1'500);
constexpr auto kRetryWait = std::chrono::milliseconds(2);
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

// The size the display server really gave the window, in pixels. SDL reports the size it asked
// for: an X server without a window manager never grants fullscreen, yet SDL then reports the
// screen's size (and keeps doing so after fullscreen is left again). On X11 the server is asked;
// elsewhere SDL's size stands.
void SizeOnServer(SDL_Window* window, int& width, int& height) {
  SDL_GetWindowSizeInPixels(window, &width, &height);
  X11WindowSize(window, width, height);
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
  std::unique_ptr<SdlWindow> window = OpenOnDisplay(options);
  if (window == nullptr) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return window;
}

std::unique_ptr<SdlWindow> SdlWindow::OpenOnDisplay(const WindowOptions& options) {
  std::unique_ptr<SdlWindow> window(new SdlWindow());
  window->options_ = options;
  QuietStderr quiet;
  // A window surface made while this is unset is backed by an OpenGL texture, which Mesa's
  // software OpenGL rasterises at a cost of half a core; SDL reads it when the first renderer
  // (even its software one) makes the surface, so it is set before any.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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

  window->renderer_ = SDL_CreateRenderer(
      window->window_, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (window->renderer_ == nullptr) {
    window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (window->renderer_ == nullptr) return nullptr;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(window->renderer_, &info);
  window->render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  if (!window->UseSurfaceIfGlIsSoftware()) {
    window->picture_ =
        SDL_CreateTexture(window->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          kPictureColumns, kPictureRows);
    if (window->picture_ == nullptr) return nullptr;
    // Without render targets the picture goes straight to the window, smoothly scaled.
    SDL_SetTextureScaleMode(window->picture_,
                            window->render_targets_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  }
  if (window->on_surface_) {
    window->presenter_ = X11Presenter::Open(window->window_);
    if (window->presenter_ != nullptr) {
      window->presenter_format_ = SDL_AllocFormat(window->presenter_->PixelFormat());
      if (window->presenter_format_ == nullptr) window->presenter_.reset();
    }
  }
  window->wake_event_ = SDL_RegisterEvents(1);
  if (window->wake_event_ == static_cast<uint32_t>(-1)) return nullptr;
  SDL_StopTextInput();
  if (options.fullscreen) window->SetFullscreen(true);
  return window;
}

SdlWindow::~SdlWindow() {
  presenter_.reset();  // its connection lets go of the window before the window goes
  if (presenter_format_ != nullptr) SDL_FreeFormat(presenter_format_);
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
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
  if (presenter_ == nullptr) return;
  const bool whole = redraw_.load();
  if (LastRefresh() == frame_.refresh && !whole) return;  // nothing new to show
  // A whole window at a large size takes milliseconds: it waits for a wait long enough that the
  // program's next event (a timer tick, say) is not late for it.
  if (whole && time_left < kWholeDrawLeadNs) return;
  if (presenter_->Ready()) ShowNewest();
}

void SdlWindow::TakeInput(platform::Machine& machine, const ProgramThread& program) {
  if (presenter_ != nullptr) {
    // The program's thread draws; this one only wakes for the user and the program's end.
    while (!program.Finished()) TakeEvents(kIdleWaitMs, machine);
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_look = Clock::now();
  while (!program.Finished()) {
    const auto until_look =
        std::chrono::ceil<std::chrono::milliseconds>(next_look - Clock::now()).count();
    const int timeout =
        static_cast<int>(std::clamp<decltype(until_look)>(until_look, 0, kIdleWaitMs));
    TakeEvents(timeout, machine);
    const Clock::time_point now = Clock::now();
    if (now < next_look && !redraw_.load()) continue;
    if (ShowNewest()) {
      next_look = frame_.published + kRefreshPeriod + kLookMargin;
      if (next_look <= now) next_look = now + kRetryWait;
    } else if (now >= next_look) {
      // Too early, or the program shows no frames (paused, ending): look again soon, and once a
      // refresh has passed without one, only at the monitor's pace.
      next_look = now + (now - frame_.published > kRefreshPeriod * 2 ? kRefreshPeriod : kRetryWait);
    }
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
  std::vector<Rect> changed_pixels;  // worked out once: uploaded, then scaled and sent
  const bool newer = frames_.TakeIfNewer(frame_);
  if (newer) {
    changed = ChangedTiles::Between(previous_, frame_);
    changed_pixels = changed.PixelRects();
    previous_ = frame_;
    Upload(changed_pixels);
  }
  const bool whole = redraw_.exchange(false);
  if (whole) changed = ChangedTiles::All();
  if (changed.Any()) Draw(changed_pixels, whole);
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

bool SdlWindow::UseSurfaceIfGlIsSoftware() {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (!software && info.name != nullptr && std::string(info.name).starts_with("opengl")) {
    // The renderer's context is current: ask OpenGL who draws.
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
    const std::string renderer = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    software = renderer.find("llvmpipe") != std::string::npos ||
               renderer.find("softpipe") != std::string::npos ||
               renderer.find("Software") != std::string::npos;
  }
  if (!software) return false;
  SDL_DestroyRenderer(renderer_);  // frees its textures too
  renderer_ = nullptr;
  picture_ = nullptr;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  const SDL_PixelFormat* format = surface != nullptr ? surface->format : nullptr;
  // SharpScaler blends bytes 0..2 and sets byte 3: any 32-bit layout with the colours there.
  if (format == nullptr || format->BytesPerPixel != 4 ||
      ((format->Rmask | format->Gmask | format->Bmask) & 0xFF000000u) != 0) {
    return false;  // Open then fails for want of a renderer; the terminal takes over
  }
  on_surface_ = true;
  surface_picture_.resize(static_cast<size_t>(kPictureColumns) * kPictureRows);
  return true;
}

void SdlWindow::DrawOnSurface(const std::vector<Rect>& changed_pixels, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // new after every resize
  if (surface == nullptr || SDL_LockSurface(surface) != 0) return;
  // The picture fits the part of the surface that the window shows: the surface follows the size
  // SDL asked for, which the display server may not have granted.
  const Canvas canvas{static_cast<uint32_t*>(surface->pixels), surface->pitch, surface->w,
                      surface->h, surface_fresh_};
  const std::vector<Rect> written =
      DrawOnCanvas(canvas, SDL_MapRGB(surface->format, 0, 0, 0), changed_pixels, whole);
  surface_fresh_ = false;
  SDL_UnlockSurface(surface);
  std::vector<SDL_Rect> sent;
  sent.reserve(written.size());
  for (const Rect& rect : written) sent.push_back({rect.x, rect.y, rect.width, rect.height});
  if (!sent.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
  }
}

void SdlWindow::DrawThroughPresenter(const std::vector<Rect>& changed_pixels, bool whole) {
  // Asked again only when the window changed: the question is a round trip to the server.
  if (whole) presenter_->WindowSize(shown_width_, shown_height_);
  Canvas canvas;
  if (!presenter_->Begin(shown_width_, shown_height_, canvas)) return;
  presenter_->Send(
      DrawOnCanvas(canvas, SDL_MapRGB(presenter_format_, 0, 0, 0), changed_pixels, whole));
}

std::vector<Rect> SdlWindow::DrawOnCanvas(const Canvas& canvas, uint32_t black,
                                          const std::vector<Rect>& changed_pixels, bool whole) {
  const Rect fitted =
      FitPicture(std::min(canvas.width, shown_width_), std::min(canvas.height, shown_height_),
                 options_.square_pixels ? kSquarePixelAspect : kMonitorAspect);
  if (!(fitted == scaled_to_)) {
    scaler_.Configure(kPictureColumns, kPictureRows, fitted.width, fitted.height);
    scaled_to_ = fitted;
    whole = true;
  }
  auto* const origin = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(canvas.pixels) +
                                                   fitted.y * canvas.pitch) +
                       fitted.x;
  if (!whole && !canvas.fresh) {
    // Only the tiles that changed are scaled and sent to the display server.
    std::vector<Rect> written;
    if (fitted.width <= 0) return written;
    written.reserve(changed_pixels.size());
    for (const Rect& rect : changed_pixels) {
      const Rect part = scaler_.ScaleRegion(surface_picture_.data(), origin, canvas.pitch, rect);
      if (part.width > 0 && part.height > 0) {
        written.push_back({fitted.x + part.x, fitted.y + part.y, part.width, part.height});
      }
    }
    return written;
  }
  // Black borders around the picture. The picture's own pixels are never cleared first: the
  // display server may still be reading the previous frame from this memory, and a cleared
  // stretch would show as a black gap where the new frame only tears a little.
  const Rect borders[4] = {
      {0, 0, canvas.width, fitted.y},
      {0, fitted.y + fitted.height, canvas.width, canvas.height - fitted.y - fitted.height},
      {0, fitted.y, fitted.x, fitted.height},
      {fitted.x + fitted.width, fitted.y, canvas.width - fitted.x - fitted.width, fitted.height}};
  for (const Rect& border : borders) {
    for (int row = border.y; row < border.y + border.height; ++row) {
      uint32_t* line = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(canvas.pixels) +
                                                   static_cast<ptrdiff_t>(row) * canvas.pitch) +
                       border.x;
      std::fill(line, line + std::max(0, border.width), black);
    }
  }
  if (fitted.width > 0) scaler_.Scale(surface_picture_.data(), origin, canvas.pitch);
  return {{0, 0, canvas.width, canvas.height}};
}

void SdlWindow::Upload(const std::vector<Rect>& changed_pixels) {
  const bool graphics = frame_.video_mode == kGraphicsMode;
  if (on_surface_) {
    const SDL_Surface* surface = presenter_ != nullptr ? nullptr : SDL_GetWindowSurface(window_);
    const SDL_PixelFormat* format = presenter_ != nullptr ? presenter_format_
                                    : surface != nullptr  ? surface->format
                                                          : nullptr;
    if (format == nullptr) return;
    // The palette in the surface's format, mapped again only for the entries whose DAC value
    // changed (the program changes a few of them per frame).
    const bool remap_all =
        !colours_mapped_ || mapped_format_ != format->format || mapped_graphics_ != graphics;
    for (int i = 0; i < 256; ++i) {
      const uint8_t* dac = &frame_.dac[static_cast<size_t>(i) * 3];
      if (!remap_all && std::equal(dac, dac + 3, &mapped_dac_[static_cast<size_t>(i) * 3])) {
        continue;
      }
      const uint32_t rgb = graphics ? frame_.Rgb(static_cast<uint8_t>(i)) : 0;
      surface_colours_[i] = SDL_MapRGB(format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    }
    mapped_dac_ = frame_.dac;
    mapped_format_ = format->format;
    mapped_graphics_ = graphics;
    colours_mapped_ = true;
    ColourPixels(frame_, surface_colours_, changed_pixels, surface_picture_.data());
    return;
  }
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) {
    colours[i] = graphics ? 0xFF000000u | frame_.Rgb(static_cast<uint8_t>(i)) : 0xFF000000u;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
  for (int row = 0; row < kPictureRows; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + row * pitch);
    const uint8_t* in = &frame_.pixels[static_cast<size_t>(row) * kPictureColumns];
    for (int column = 0; column < kPictureColumns; ++column) out[column] = colours[in[column]];
  }
  SDL_UnlockTexture(picture_);
}

void SdlWindow::Draw(const std::vector<Rect>& changed_pixels, bool whole) {
  if (presenter_ != nullptr) {
    DrawThroughPresenter(changed_pixels, whole);
    return;
  }
  // Asked again only when the window changed: the question is a round trip to the server.
  if (whole) SizeOnServer(window_, shown_width_, shown_height_);
  if (on_surface_) {
    DrawOnSurface(changed_pixels, whole);
    return;
  }
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  output_width = std::min(output_width, shown_width_);
  output_height = std::min(output_height, shown_height_);
  const Rect fitted = FitPicture(output_width, output_height,
                                 options_.square_pixels ? kSquarePixelAspect : kMonitorAspect);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target = {fitted.x, fitted.y, fitted.width, fitted.height};
  SDL_Texture* source = picture_;
  if (render_targets_) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    const int max_side = info.max_texture_width > 0 ? info.max_texture_width : 4096;
    const int width =
        kPictureColumns * PrescaleFactor(fitted.width, kPictureColumns, max_side / kPictureColumns);
    const int height =
        kPictureRows * PrescaleFactor(fitted.height, kPictureRows, max_side / kPictureRows);
    if (prescaled_ == nullptr || width != prescaled_width_ || height != prescaled_height_) {
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     width, height);
      prescaled_width_ = width;
      prescaled_height_ = height;
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = prescaled_;
    }
  }
  SDL_RenderCopy(renderer_, source, nullptr, &target);
  SDL_RenderPresent(renderer_);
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

void SdlWindow::SaveScreenshot() const {
  // The newest frame, taken here: the frame being drawn may belong to the program's thread.
  const auto shot = std::make_unique<Frame>();
  frames_.TakeIfNewer(*shot);
  const Frame& frame = *shot;
  // One line on standard error either way: the user pressed a key and sees nothing else happen.
  if (frame.video_mode != kGraphicsMode) {
    std::fprintf(stderr, "%s: Ctrl+F5: no picture to save in text mode\n",
                 options_.program.c_str());
    return;
  }
  formats::IndexedImage image;
  image.width = kPictureColumns;
  image.height = kPictureRows;
  image.pixels.assign(frame.pixels.begin(), frame.pixels.end());
  for (size_t i = 0; i < frame.dac.size(); ++i) image.palette[i] = platform::WidenDac(frame.dac[i]);
  image.aspect = formats::kMonitorPixelAspect;
  std::string error;
  std::vector<uint8_t> png;
  if (!formats::EncodeIndexedPng(image, png, error)) {
    std::fprintf(stderr, "%s: Ctrl+F5: could not encode the picture: %s\n",
                 options_.program.c_str(), error.c_str());
    return;
  }
  // The first free name in the current folder, written through the safe writer.
  const NumberedName names{options_.file_prefix, ".png"};
  const std::filesystem::path name = names.FirstFree();
  if (name.empty()) {
    Report("Ctrl+F5: " + names.AllTaken());
  } else if (formats::WriteFileSafely(name, png, error)) {
    Report("Ctrl+F5: saved the picture as " + name.string());
  } else {
    Report(error);  // "NAME: REASON"
  }
}

void SdlWindow::Report(const std::string& line) const {
  std::fprintf(stderr, "%s: %s\n", options_.program.c_str(), line.c_str());
}

std::unique_ptr<LiveFrontEnd> OpenWindow(const WindowOptions& options) {
  return SdlWindow::Open(options);
}

}  // namespace host
