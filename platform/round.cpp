/*
 * Rounds to the nearest integer, with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
 */
#include <cmath>

#include "platform/pc.h"

namespace platform {

int32_t RoundHalfAway(double value) {
  return static_cast<int32_t>(std::round(value));
}

}  // namespace platform
