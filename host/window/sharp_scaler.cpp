#include "host/window/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

// Without branches, so that the compiler vectorises the loops: a weight of 0 and equal colours
// both give `a` exactly.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8 & 0xFF00FF;
  const uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8 & 0x00FF00;
  return 0xFF000000u | red_blue | green;
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int source, int target) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(0, target)));
  // The enlarged picture: `factor` texels per source pixel; the smooth step samples it at the
  // centre of each target pixel, between the two nearest texels.
  const int factor = PrescaleFactor(target, source, 1 << 16);
  const int texels = source * factor;
  for (int i = 0; i < target; ++i) {
    const double position = (i + 0.5) * texels / target - 0.5;
    const int left = std::clamp(static_cast<int>(std::floor(position)), 0, texels - 1);
    const int right = std::min(left + 1, texels - 1);
    const double fraction = std::clamp(position - left, 0.0, 1.0);
    Tap& tap = taps[static_cast<size_t>(i)];
    tap.first = left / factor;
    tap.second = right / factor;
    tap.weight = tap.first == tap.second ? 0 : static_cast<uint32_t>(std::lround(fraction * 256));
  }
  return taps;
}

void SharpScaler::Configure(int source_width, int source_height, int target_width,
                            int target_height) {
  source_width_ = source_width;
  source_height_ = source_height;
  columns_ = Taps(source_width, target_width);
  rows_ = Taps(source_height, target_height);
  column_reach_ = Reach(columns_, source_width);
  row_reach_ = Reach(rows_, source_height);
  copies_across_ =
      std::all_of(columns_.begin(), columns_.end(), [](const Tap& tap) { return tap.weight == 0; });
  row_a_.resize(columns_.size());
  row_b_.resize(columns_.size());
}

void SharpScaler::Scale(const uint32_t* source, uint32_t* target, int pitch) const {
  ScaleRegion(source, target, pitch, {0, 0, source_width_, source_height_});
}

std::vector<SharpScaler::Span> SharpScaler::Reach(const std::vector<Tap>& taps, int source) {
  // Both indices of the taps grow with the target index, so each source index is read by one
  // run of target indices.
  std::vector<Span> reach(static_cast<size_t>(std::max(0, source)), Span{0, 0});
  std::vector<bool> seen(reach.size(), false);
  for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
    for (const int index :
         {taps[static_cast<size_t>(i)].first, taps[static_cast<size_t>(i)].second}) {
      Span& span = reach[static_cast<size_t>(index)];
      if (!seen[static_cast<size_t>(index)]) span = {i, i + 1};
      span.end = i + 1;
      seen[static_cast<size_t>(index)] = true;
    }
  }
  return reach;
}

SharpScaler::Span SharpScaler::Touching(const std::vector<Span>& reach, int from, int to) {
  Span span{0, 0};
  bool any = false;
  for (int index = std::max(0, from); index < std::min(to, static_cast<int>(reach.size()));
       ++index) {
    const Span& one = reach[static_cast<size_t>(index)];
    if (one.end <= one.first) continue;
    span.first = any ? std::min(span.first, one.first) : one.first;
    span.end = any ? std::max(span.end, one.end) : one.end;
    any = true;
  }
  return span;
}

Rect SharpScaler::ScaleRegion(const uint32_t* source, uint32_t* target, int pitch,
                              const Rect& changed) const {
  const Span across = Touching(column_reach_, changed.x, changed.x + changed.width);
  const Span down = Touching(row_reach_, changed.y, changed.y + changed.height);
  if (across.end <= across.first || down.end <= down.first) return {};
  const size_t width = static_cast<size_t>(across.end - across.first);
  const Tap* columns = columns_.data() + across.first;
  // One source row scaled across, kept while the next target rows use it.
  auto scale_row = [&](int row, std::vector<uint32_t>& out) {
    const uint32_t* in = source + static_cast<size_t>(row) * source_width_;
    uint32_t* to = out.data();
    if (copies_across_) {  // plain copies: one load per target pixel, no blend
      for (size_t x = 0; x < width; ++x) to[x] = 0xFF000000u | in[columns[x].first];
      return;
    }
    for (size_t x = 0; x < width; ++x) {
      const Tap& tap = columns[x];
      to[x] = Blend(0xFF000000u | in[tap.first], 0xFF000000u | in[tap.second], tap.weight);
    }
  };
  int row_in_a = -1;
  int row_in_b = -1;
  for (int y = down.first; y < down.end; ++y) {
    const Tap& tap = rows_[static_cast<size_t>(y)];
    if (row_in_a != tap.first) {
      if (row_in_b == tap.first) {
        std::swap(row_a_, row_b_);
        std::swap(row_in_a, row_in_b);
      } else {
        scale_row(tap.first, row_a_);
        row_in_a = tap.first;
      }
    }
    uint32_t* out =
        reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) + y * pitch) + across.first;
    if (tap.weight == 0) {
      std::memcpy(out, row_a_.data(), width * sizeof(uint32_t));
      continue;
    }
    if (row_in_b != tap.second) {
      scale_row(tap.second, row_b_);
      row_in_b = tap.second;
    }
    // Channel by channel as bytes, as Blend does per pixel, so that the compiler uses 16-bit
    // lanes; the alpha bytes are 0xFF in both rows and stay so.
    const auto* a = reinterpret_cast<const uint8_t*>(row_a_.data());
    const auto* b = reinterpret_cast<const uint8_t*>(row_b_.data());
    auto* to = reinterpret_cast<uint8_t*>(out);
    const uint16_t weight = static_cast<uint16_t>(tap.weight);
    const uint16_t keep = static_cast<uint16_t>(256 - tap.weight);
    for (size_t i = 0; i < width * 4; ++i) {
      to[i] = static_cast<uint8_t>((a[i] * keep + b[i] * weight) >> 8);
    }
  }
  return {across.first, down.first, across.end - across.first, down.end - down.first};
}

}  // namespace host
