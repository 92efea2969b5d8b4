// The SDL2 window front end: the emulated monitor in a desktop window.
//
// The picture is 320 x 200 shown at 4:3 (pixels 5 wide to 6 high) or, on request, with square
// pixels; it is first enlarged by whole factors with nearest-neighbour sampling and then smoothly
// scaled to the largest rectangle of its shape that fits the window, with black borders. A new
// frame wakes the window at once; it draws the newest one at the host display's own pace (vsync
// when the driver gives it), so the emulated 70.086 Hz never waits for the host.
//
// Where OpenGL is itself software (Mesa's llvmpipe: Xvfb, no graphics card), the window draws
// through its plain window surface with the same scaling done on the CPU (SharpScaler), which
// costs a fraction of the two textured passes. On an X server that shares memory with us it
// draws through a connection of its own (host/x11_presenter.h), on the program's thread while
// the program waits: the program wakes at each retrace anyway, and the window's thread then
// sleeps until the user does something.
//
// Keys go to the PC as BIOS key words, except the host's own: Alt+Enter and F11 toggle desktop
// fullscreen, Ctrl+F5 saves the picture as an indexed PNG in the current folder, Ctrl+Shift+F5
// (or Ctrl+Alt+F5, which an X server keeps for console 5) starts and stops recording every refresh
// and the sound to a lossless .mkv there (host/video_recording.h). Where the display server does
// not grant desktop fullscreen (an X server without a window manager), fullscreen is a borderless
// window the size of the display; the picture always fits the size the server really gave the
// window. Ctrl+Break is a Ctrl-Break. Closing the window counts as a key (Escape), so the intro
// fades out and ends.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/live_front_end.h"
#include "host/numbered_name.h"
#include "host/sharp_scaler.h"
#include "host/video_recording.h"
#include "host/window.h"
#include "host/x11_presenter.h"

namespace host {

class SdlWindow final : public LiveFrontEnd {
 public:
  // Null when no display can be opened. Starts SDL's video subsystem (and stops it again on
  // failure). A driver that draws nowhere ("offscreen", "dummy") counts as no display unless the
  // user asked for it by name in SDL_VIDEODRIVER.
  static std::unique_ptr<SdlWindow> Open(const WindowOptions& options);
  ~SdlWindow() override;

  // Shows frames and forwards input until the program has ended.
  void TakeInput(platform::Machine& machine, const ProgramThread& program) override;
  // Any thread: the program's end (or something else worth a look) is there.
  void Wake() override;
  // Program thread: the frame and the chip's writes, also to the recording while one runs.
  void OnRefresh(platform::Machine& machine, uint64_t refresh) override;
  void OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) override;
  // Program thread, with a presenter: the newest frame to the window.
  void OnProgramIdle(platform::EmuTime time_left) override;

 private:
  SdlWindow() = default;
  static std::unique_ptr<SdlWindow> OpenOnDisplay(const WindowOptions& options);
  // Waits up to `timeout_ms` for SDL's events and handles them all.
  void TakeEvents(int timeout_ms, platform::Machine& machine);
  void HandleEvent(const SDL_Event& event, platform::Machine& machine);
  // The newest frame's changes to the window, or all of it when the window asks (redraw_).
  // Returns whether there was a newer frame. On the drawing thread: the program's with a
  // presenter, else the window's.
  bool ShowNewest();
  // The changed pixels' rects (ChangedTiles::PixelRects) of the frame taken; a window that must
  // be drawn whole (`whole`, a new canvas) draws all of it whatever they say.
  void Upload(const std::vector<Rect>& changed_pixels);
  void Draw(const std::vector<Rect>& changed_pixels, bool whole);
  void DrawOnSurface(const std::vector<Rect>& changed_pixels, bool whole);
  void DrawThroughPresenter(const std::vector<Rect>& changed_pixels, bool whole);
  // Scales the picture onto `canvas` (the changed pixels, or all of it with `black` borders when
  // `whole` or the canvas is new) and returns the parts of the canvas written.
  std::vector<Rect> DrawOnCanvas(const Canvas& canvas, uint32_t black,
                                 const std::vector<Rect>& changed_pixels, bool whole);
  bool UseSurfaceIfGlIsSoftware();
  void ToggleFullscreen();
  void SetFullscreen(bool on);
  void SaveScreenshot() const;

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;    // 320 x 200, the frame in 32-bit colour
  SDL_Texture* prescaled_ = nullptr;  // the picture enlarged by whole factors
  int prescaled_width_ = 0;
  int prescaled_height_ = 0;
  bool render_targets_ = false;
  bool on_surface_ = false;  // drawing through the window surface and SharpScaler
  // With on_surface_ on X11: the window is drawn through it, on the program's thread.
  std::unique_ptr<X11Presenter> presenter_;
  SDL_PixelFormat* presenter_format_ = nullptr;
  std::vector<uint32_t> surface_picture_;        // the frame in the surface's pixel format
  std::array<uint32_t, 256> surface_colours_{};  // the palette in that format, for mapped_dac_
  std::array<uint8_t, platform::VgaDac::kBytes> mapped_dac_{};
  uint32_t mapped_format_ = 0;
  bool mapped_graphics_ = false;
  bool colours_mapped_ = false;
  SharpScaler scaler_;
  Rect scaled_to_;
  uint32_t wake_event_ = 0;
  std::atomic<bool> wake_pending_{false};
  Frame frame_;     // the frame drawn last
  Frame previous_;  // the one before it, to find what changed
  // The whole window needs drawing again (exposed, resized, reset); set on the window's thread.
  std::atomic<bool> redraw_{true};
  bool surface_fresh_ = true;  // the window surface has not shown a picture since it was made
  bool fullscreen_ = false;
  bool covering_ = false;  // fullscreen as a borderless window the size of the display
  Rect windowed_;          // where the window was before fullscreen, in SDL's units
  int shown_width_ = 0;    // the window's size on the display server, in pixels
  int shown_height_ = 0;
  // Ctrl+Shift+F5: what is shown and heard, to PREFIX-NNNN.mkv; its lines begin with the
  // program's name, as the window's own do.
  void Report(const std::string& line) const;
  VideoRecording recording_{[this] {
                              const NumberedName names{options_.file_prefix, ".mkv"};
                              std::filesystem::path file = names.FirstFree();
                              if (file.empty()) Report(names.AllTaken());
                              return file;
                            },
                            [this](const std::string& line) { Report(line); }};
};

}  // namespace host
