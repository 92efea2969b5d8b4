#include "tools/logogen/shading.h"

#include <algorithm>
#include <cmath>

#include "tools/logogen/field.h"

namespace logogen {
namespace {

// The rows that the chrome reflection is laid out on: the letters' top, the horizon where the
// mirrored sky meets the mirrored ground, and the baseline.
constexpr double kTop = 7;
constexpr double kHorizon = 50;
constexpr double kBottom = 85;
constexpr double kBevelWidth = 4.5;
// Toward the light: from the upper left, more from above than from the side.
constexpr double kLightX = -0.6;
constexpr double kLightY = -0.8;

double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

double At(const std::vector<double>& field, int column, int row) {
  column = std::clamp(column, 0, kColumns - 1);
  row = std::clamp(row, 0, kRows - 1);
  return field[column + row * kColumns];
}

// The unit direction in which the distance grows (away from the shape), or (0, 0) on a ridge.
void Outward(const std::vector<double>& field, int column, int row, double& nx, double& ny) {
  nx = At(field, column + 1, row) - At(field, column - 1, row);
  ny = At(field, column, row + 1) - At(field, column, row - 1);
  const double length = std::sqrt(nx * nx + ny * ny);
  if (length < 1e-9) {
    nx = ny = 0;
    return;
  }
  nx /= length;
  ny /= length;
}

// The flat face: a sky that brightens toward the horizon, a sharp fall to the dark ground below
// it, and the ground lightening again toward the baseline.
double ChromeFace(double y) {
  if (y < kHorizon) {
    const double s = Clamp01((y - kTop) / (kHorizon - kTop));
    return 0.40 + 0.35 * s + 0.25 * s * s;
  }
  const double q = (y - kHorizon) / (kBottom - kHorizon);
  return std::min(0.72, 0.06 + 0.45 * q + 0.10 * q * q);
}

}  // namespace

Tone ShadePixel(const LogoFields& fields, int column, int row) {
  const double letter = At(fields.letters, column, row);
  const double body = At(fields.body, column, row);
  const double y = row + 0.5;
  double nx = 0;
  double ny = 0;

  if (letter <= 0) {
    const double face = ChromeFace(y);
    const double depth = -letter;
    if (depth >= kBevelWidth) return {Ramp::kChrome, face};
    Outward(fields.letters, column, row, nx, ny);
    const double lit = nx * kLightX + ny * kLightY;  // -1 (turned away) .. 1 (facing the light)
    return {Ramp::kChrome, Clamp01(0.75 * (0.5 + 0.5 * lit) + 0.25 * face)};
  }
  if (body <= 0) {
    // The extrusion's sides face right and down, away from the light: dim, and dimmer the
    // farther back they lie.
    Outward(fields.letters, column, row, nx, ny);
    const double back = Clamp01(letter / fields.extrusion_length);
    return {Ramp::kDark, Clamp01(0.55 + 0.25 * nx - 0.10 * ny - 0.35 * back)};
  }
  return {Ramp::kDark, 0.12 * (1 - Clamp01(body / 3))};
}

}  // namespace logogen
