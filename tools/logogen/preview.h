// Enlarged looks at the logo for a person to judge: as drawn, and as the intro shows it over
// the stars at full width and at the orbit's size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace logogen {

// Writes logo-x3.png, logo-mask-x3.png, screen-full.png, screen-orbit.png and orbit-x4.png into
// `directory` (which must exist). Throws on a write error.
void WritePreviews(const std::string& directory, const std::vector<uint8_t>& image,
                   const std::array<uint8_t, 768>& palette6);

}  // namespace logogen
