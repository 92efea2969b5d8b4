// The intro: one object that owns every module-level variable of the program and its operations.
//
// `Main` is the program's entry: start-up, the frame loop, shutdown. The operations are split by
// job over a few files:
//   driver.cpp            start-up, the frame loop and its logo motion, shutdown
//   starfield.cpp         InitStars, ProjectStars, PlotStars, EraseStars, MoveStars
//   logo_scaler.cpp       DrawScaledLogo, ComposeFrame
//   screen_services.cpp   SetVideoMode, UploadPalette, WaitRetrace, FadePaletteStep,
//                         KeyWaiting, ReadKeyCode
//   music_start_up.cpp    step 4 of the start-up
// Everything speaks only to platform::Pc. The state is public, as the program's globals were, so
// that tests and benchmarks can set up a star or a logo size and look at the buffers.
//
// The Intro owns the music player (through its music start-up). The player's exit hook runs
// after Main, when Machine::Run works through the exit procedures, so whoever runs the intro
// makes the Intro before Run and keeps it until Run has returned.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/assets.h"
#include "intro/music_start_up.h"
#include "platform/pc.h"

namespace intro {

inline constexpr int kScreenColumns = 320;
inline constexpr int kScreenRows = 200;
inline constexpr uint32_t kScreenBytes = 64'000;  // one screen buffer, as the frame buffer
inline constexpr uint16_t kFrameBufferSegment = 0xA000;
inline constexpr int kStarCount = 255;
inline constexpr int kOrbitSteps = 128;  // OrbitAngle takes n x 0.05 for n = 0..127
inline constexpr uint8_t kFadeSteps = 64;

inline constexpr uint8_t kGraphicsMode = 0x13;  // 320 x 200, 256 colours
inline constexpr uint8_t kTextMode = 0x03;      // 80 x 25 colour text

// The farewell line and its line end, written with one console write.
inline constexpr char kFarewellLine[] = "Loader by Velkoran - KyRN '96\r\n";

using LogoPixels = std::span<const uint8_t, assets::kLogoColumns * assets::kLogoRows>;

// One star: X 0..319 and Y 0..199 as set, Z the depth, 1..255 at all times.
struct Star {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
};

// A star's projected place: results of signed 16-bit arithmetic kept as two's complement words;
// the visibility test and the erase offset read them as unsigned.
struct StarPos {
  uint16_t SX = 0;
  uint16_t SY = 0;
};

class Intro {
 public:
  // `logo` is the picture that ComposeFrame scales (the built-in one unless a test brings its own).
  // Its pixels stay as they are while the Intro lives: DrawScaledLogo keeps what it sampled.
  explicit Intro(platform::Pc& pc, LogoPixels logo = assets::LogoImage);
  Intro(const Intro&) = delete;
  Intro& operator=(const Intro&) = delete;

  // The program: start-up, frame loop, shutdown. Ends the program with exit code 0 (Halt).
  void Main();

  // --- Driver (driver.cpp)
  void StartUp();
  void AllocateScreenBuffers();  // start-up steps 5 and 6
  void RunFrame();               // one pass of the frame loop
  void MoveLogo();               // the frame's logo motion
  void ShutDown();               // ends the program; does not return

  // --- Starfield (starfield.cpp)
  void InitStars();
  void ProjectStars();
  void PlotStars();
  void EraseStars();
  void MoveStars();

  // --- Logo and frame (logo_scaler.cpp)
  // Draws width + 1 columns and height + 1 rows from (left, top); the last source column and
  // row are at most 319 and 113 (ComposeFrame passes exactly those).
  void DrawScaledLogo(uint16_t last_source_column, uint16_t last_source_row, uint16_t width,
                      uint16_t height, uint16_t left, uint16_t top);
  void ComposeFrame(uint16_t width, uint16_t height, uint16_t left, uint16_t top);

  // --- Screen, palette and keyboard (screen_services.cpp)
  void SetVideoMode(uint8_t mode);
  void UploadPalette();
  void WaitRetrace();
  void FadePaletteStep();
  bool KeyWaiting();
  uint8_t ReadKeyCode();

  // --- Module-level state; zero (false) until the start-up sets it.
  uint8_t* StarLayer = nullptr;          // 64,000 bytes from the heap: the stars over black
  uint8_t* WorkScreen = nullptr;         // 64,000 bytes from the heap: where each frame is composed
  std::array<Star, kStarCount> Stars{};  // stars 1..255 at indices 0..254
  std::array<StarPos, kStarCount> StarPositions{};
  bool ZoomingIn = false;
  bool Orbiting = false;
  bool FadingOut = false;
  bool IntroFinished = false;
  uint8_t FadeStepCount = 0;
  // The orbit position n; OrbitAngle is n x 0.05 radians. Held as a step number because 128
  // additions of 0.05 in floating point stay just below 6.4 and would add a 129th position.
  uint8_t OrbitAngleStep = 0;
  // Zoom phases: the logo's size arguments. Orbit: the offsets -45..45 as two's complement.
  // All arithmetic on them is 16-bit unsigned.
  uint16_t LogoWidth = 0;
  uint16_t LogoHeight = 0;

 private:
  // DrawScaledLogo's last sampled picture, row after row, and the steps and size it was sampled
  // for. The orbit draws the same steps and size every frame, so it samples the logo only once.
  struct SampledLogo {
    uint16_t column_step = 0;
    uint16_t row_step = 0;
    int columns = 0;
    int rows = 0;
    std::vector<uint8_t> pixels;
  };

  platform::Pc& pc_;
  LogoPixels logo_;
  SampledLogo sampled_logo_;
  MusicStartUp music_start_up_;
};

}  // namespace intro
