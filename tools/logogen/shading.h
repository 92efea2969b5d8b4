// The chrome look: every pixel's tone before the final fit to the exact counts.
#pragma once

#include <vector>

namespace logogen {

enum class Ramp { kNone, kDark, kChrome };

// A pixel's colour as a place on one of the palette's two ramps: 0 is the ramp's first entry,
// 1 its last. kNone is transparent.
struct Tone {
  Ramp ramp = Ramp::kNone;
  double value = 0;
};

// The distances that shape the logo, each kColumns * kRows (see field.h).
struct LogoFields {
  std::vector<double> letters;  // the letter faces
  std::vector<double> body;     // the letters with their extrusion toward the bottom right
  double extrusion_length = 0;  // in logo pixels
};

// The tone of one pixel that lies in the logo's silhouette: a letter face (bevelled chrome with
// a horizon), an extrusion side (dark slate, lit from the upper left) or the outline.
Tone ShadePixel(const LogoFields& fields, int column, int row);

// The brightness (0..1) of the star-shaped glints that sit on a few of the letters' corners:
// a bright core with thin rays that reach out past the letters' edges.
double GlintAt(int column, int row);

// A tone brightened by a glint of brightness `glint`.
Tone WithGlint(Tone tone, double glint);

}  // namespace logogen
