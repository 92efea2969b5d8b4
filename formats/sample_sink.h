// Where rendered or resampled samples go, a block at a time, so that no stage holds a whole
// stream.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace formats {

using SampleSink = std::function<void(std::span<const int16_t>)>;

}  // namespace formats
