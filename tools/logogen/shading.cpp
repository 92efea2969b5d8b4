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

struct Glint {
  int column, row;
  int ray;  // length of the horizontal and vertical rays, in pixels
};
// On the top left corner of the K, the top of the R's bowl and the top right corner of the N.
// Each centre lies on a column and a row that the orbit's sampling keeps (columns (272 k) div 128,
// rows (289 k) div 128), so both of its rays still show at that size.
constexpr Glint kGlints[] = {{14, 9, 8}, {210, 9, 6}, {303, 11, 8}};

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
    return {Ramp::kDark, Clamp01(0.70 + 0.30 * nx - 0.10 * ny - 0.35 * back)};
  }
  return {Ramp::kDark, 0.12 * (1 - Clamp01(body / 3))};
}

double GlintAt(int column, int row) {
  double brightest = 0;
  for (const Glint& glint : kGlints) {
    const int dx = std::abs(column - glint.column);
    const int dy = std::abs(row - glint.row);
    double v = 0;
    if (dx + dy <= 1) {
      v = 1;  // the core
    } else if (dx == dy && dx <= 2) {
      v = 0.75;  // short diagonal sparks
    } else if (dy == 0 || dx == 0) {
      const int along = dx + dy;
      v = along <= glint.ray ? 1.0 - 0.6 * (along - 1) / glint.ray : 0;
    }
    brightest = std::max(brightest, v);
  }
  return brightest;
}

Tone WithGlint(Tone tone, double glint) {
  if (glint <= 0) return tone;
  const double base = tone.ramp == Ramp::kChrome ? tone.value : 0;
  return {Ramp::kChrome, std::max(base, glint)};
}

}  // namespace logogen
