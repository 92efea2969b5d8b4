// The SDL2 window front end: the emulated monitor in a desktop window.
//
// The picture is 320 x 200 shown at 4:3 (pixels 5 wide to 6 high) or, on request, with square
// pixels; it is first enlarged by whole factors with nearest-neighbour sampling and then smoothly
// scaled to the largest rectangle of its shape that fits the window, with black borders. How it
// reaches the display is a Presenter (presenter.h), chosen once when the window opens: textures
// on a graphics card, drawn at the display's own pace (FramePacer), or the CPU's scaling where
// OpenGL is software, into X11 shared memory on the program's thread while it waits where the
// server shares memory with us. Either way the emulated 70.086 Hz never waits for the host.
//
// The window keeps its events, its size and its keys. Keys go to the PC as BIOS key words,
// except the host's own: Alt+Enter and F11 toggle desktop fullscreen, Ctrl+F5 saves the picture
// (screenshot.h), Ctrl+Shift+F5 (or Ctrl+Alt+F5, which an X server keeps for console 5) starts
// and stops recording every refresh and the sound to a lossless .mkv there
// (host/record/video_recording.h). Where the display server does not grant desktop fullscreen (an X
// server without a window manager), fullscreen is a borderless window the size of the display;
// the picture always fits the size the server really gave the window. Ctrl+Break is a
// Ctrl-Break. Closing the window counts as a key (Escape), so the intro fades out and ends.
#pragma once

#include <SDL.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "host/live_front_end.h"
#include "host/numbered_name.h"
#include "host/record/video_recording.h"
#include "host/window/presenter.h"
#include "host/window/window.h"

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
  // Program thread, with a presenter that draws there: the newest frame to the window.
  void OnProgramIdle(platform::EmuTime time_left) override;

 private:
  SdlWindow() = default;
  // `why`: which presenter draws the window, and why (or why none can).
  static std::unique_ptr<SdlWindow> OpenOnDisplay(const WindowOptions& options, std::string& why);
  // Waits up to `timeout_ms` for SDL's events and handles them all.
  void TakeEvents(int timeout_ms, platform::Machine& machine);
  void HandleEvent(const SDL_Event& event, platform::Machine& machine);
  // The newest frame's changes to the window, or all of it when the window asks (redraw_).
  // Returns whether there was a newer frame. On the presenter's drawing thread.
  bool ShowNewest();
  void ToggleFullscreen();
  void SetFullscreen(bool on);
  void SaveScreenshot();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  bool draws_while_program_waits_ = false;  // the presenter draws on the program's thread
  uint32_t wake_event_ = 0;
  std::atomic<bool> wake_pending_{false};
  // The frame shown and the one before it, handed to and from frames_ by swaps. The drawing
  // thread swaps them under shown_mutex_; the window's thread reads shown_ under it for a
  // screenshot, the program's may be the drawing thread.
  Frame shown_;
  Frame spare_;
  std::mutex shown_mutex_;
  // The whole window needs drawing again (exposed, resized, reset); set on the window's thread.
  std::atomic<bool> redraw_{true};
  bool fullscreen_ = false;
  bool covering_ = false;  // fullscreen as a borderless window the size of the display
  Rect windowed_;          // where the window was before fullscreen, in SDL's units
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
