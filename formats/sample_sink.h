// Where rendered or resampled samples, or the bytes of a file being made, go a block at a time,
// so that no stage holds a whole stream.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace formats {

using SampleSink = std::function<void(std::span<const int16_t>)>;
using ByteSink = std::function<void(std::span<const uint8_t>)>;

}  // namespace formats
