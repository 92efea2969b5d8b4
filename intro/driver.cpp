// The intro's main sequence: start-up, one frame per vertical retrace, the logo's phases, the
// fade on any key, and the shutdown with the farewell line.
#include <cmath>
#include <cstring>

#include "intro/intro.h"

namespace intro {

namespace {

constexpr uint16_t kZoomStep = 4;      // the logo grows and shrinks by 4 columns a frame
constexpr uint16_t kFullWidth = 319;   // the widest logo: 320 columns
constexpr uint16_t kFullHeight = 106;  // its height then: 107 rows
constexpr uint16_t kZoomTop = 45;      // the zooming logo's top row
constexpr uint16_t kOrbitWidth = 150;  // the orbiting logo: 151 x 51 pixels
constexpr uint16_t kOrbitHeight = 50;
constexpr uint16_t kOrbitCentre = 80;  // centre of the orbit of the logo's top-left corner
constexpr double kOrbitRadius = 45.0;
constexpr double kOrbitAngleStep = 0.05;  // radians per frame

}  // namespace

Intro::Intro(platform::Pc& pc, LogoPixels logo) : pc_(pc), logo_(logo), music_start_up_(pc) {}

void Intro::Main() {
  StartUp();
  do {
    RunFrame();
  } while (!IntroFinished);
  ShutDown();
}

void Intro::StartUp() {
  SetVideoMode(kGraphicsMode);
  UploadPalette();
  music_start_up_.Start();
  AllocateScreenBuffers();
  pc_.Randomize();
  InitStars();
  ZoomingIn = true;
  Orbiting = false;
  OrbitAngleStep = 0;
  FadeStepCount = 0;
}

void Intro::AllocateScreenBuffers() {
  // Either allocation may end the program through the heap's fatal-error path (exit code 203).
  StarLayer = pc_.GetMem(kScreenBytes);
  WorkScreen = pc_.GetMem(kScreenBytes);
  std::memset(StarLayer, 0, kScreenBytes);
  std::memset(WorkScreen, 0, kScreenBytes);
}

void Intro::RunFrame() {
  ProjectStars();
  PlotStars();
  if (!Orbiting) {
    ComposeFrame(LogoWidth, LogoHeight, static_cast<uint16_t>(kScreenColumns - LogoWidth) / 2,
                 kZoomTop);
  } else {
    ComposeFrame(kOrbitWidth, kOrbitHeight, static_cast<uint16_t>(LogoWidth + kOrbitCentre),
                 static_cast<uint16_t>(LogoHeight + kOrbitCentre));
  }
  MoveLogo();
  EraseStars();
  MoveStars();
  // The key only starts the fade; it stays in the keyboard buffer until the shutdown.
  if (KeyWaiting()) FadingOut = true;
  if (FadingOut) {
    WaitRetrace();
    FadePaletteStep();
    ++FadeStepCount;
    if (FadeStepCount == kFadeSteps) IntroFinished = true;
  }
}

void Intro::MoveLogo() {
  if (ZoomingIn) {
    LogoWidth = static_cast<uint16_t>(LogoWidth + kZoomStep);
    LogoHeight = LogoWidth / 3;
    if (LogoWidth > kFullWidth) {
      LogoWidth = kFullWidth;
      LogoHeight = kFullHeight;
      ZoomingIn = false;
    }
  } else if (!Orbiting) {
    if (LogoWidth > kZoomStep) {
      LogoWidth = static_cast<uint16_t>(LogoWidth - kZoomStep);
      LogoHeight = LogoWidth / 3;
    } else {
      Orbiting = true;  // the sizes stay; the orbit step below replaces them this very frame
    }
  }
  if (Orbiting) {
    const double angle = OrbitAngleStep * kOrbitAngleStep;
    // Offsets of -45..45 kept as 16-bit two's complement: -45 + 80 wraps to 35.
    LogoWidth = static_cast<uint16_t>(platform::RoundHalfAway(std::cos(angle) * kOrbitRadius));
    LogoHeight = static_cast<uint16_t>(platform::RoundHalfAway(std::sin(angle) * kOrbitRadius));
    // Back to 0 instead of reaching 6.4 (128 x 0.05).
    OrbitAngleStep = static_cast<uint8_t>((OrbitAngleStep + 1) % kOrbitSteps);
  }
}

void Intro::ShutDown() {
  // Empties the keyboard buffer, the key that started the fade included.
  while (KeyWaiting()) ReadKeyCode();
  SetVideoMode(kTextMode);
  // The console notices a pending Ctrl-Break after this text: "^C" and exit code 255.
  pc_.ConsoleWrite(kFarewellLine);
  pc_.Halt(0);
}

}  // namespace intro
