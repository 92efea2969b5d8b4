/*
 * Hands out blocks from a modelled address range. free_ holds the gaps, and blocks_ ties the host
 * pointer a caller holds to its offset, size and bytes. Allocate carves a block from the low end
 * of a gap, and Free gives the range back. Because Free merges with both neighbours, no two gaps
 * touch.
 */
#include "platform/heap.h"

#include <algorithm>

#include "platform/pc.h"

namespace platform {

// Rounded down to whole granules, 100 bytes to 96, so offsets and lengths in free_ stay multiples
// of 8.
Heap::Heap(uint32_t capacity) : capacity_(capacity / kGranule * kGranule) {
  if (capacity_ > 0) free_[0] = capacity_;
}

uint8_t* Heap::Allocate(uint32_t size) {
  if (size == 0 || size > kMaxHeapBlock) return nullptr;
  const uint32_t rounded = Rounded(size);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < rounded) continue;
    const uint32_t offset = it->first;
    const uint32_t rest = it->second - rounded;
    free_.erase(it);
    if (rest > 0) free_[offset + rounded] = rest;
    auto bytes = std::make_unique<uint8_t[]>(size);  // value-initialised: zeros
    uint8_t* pointer = bytes.get();
    blocks_.emplace(pointer, Block{offset, size, std::move(bytes)});
    return pointer;
  }
  return nullptr;
}

Heap::FreeResult Heap::Free(uint8_t* block, uint32_t size) {
  const auto it = blocks_.find(block);
  if (it == blocks_.end()) return FreeResult::kNotABlock;
  // Sizes are compared after rounding: a 10-byte block may be freed as 16 but not as 17. A refused
  // call changes nothing.
  if (Rounded(it->second.size) != Rounded(size) || size == 0) return FreeResult::kWrongSize;
  uint32_t offset = it->second.offset;
  uint32_t length = Rounded(size);
  blocks_.erase(it);
  // Merge with the free neighbours on both sides.
  auto next = free_.lower_bound(offset);
  if (next != free_.end() && next->first == offset + length) {
    length += next->second;
    next = free_.erase(next);
  }
  // Here next is the first gap beyond the freed range, so the entry before it is the only one that
  // can end at offset.
  if (next != free_.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == offset) {
      previous->second += length;
      return FreeResult::kOk;
    }
  }
  free_[offset] = length;
  return FreeResult::kOk;
}

uint32_t Heap::MaxAvail() const {
  uint32_t largest = 0;
  for (const auto& [offset, size] : free_) largest = std::max(largest, size);
  return largest;
}

uint32_t Heap::MemAvail() const {
  uint32_t total = 0;
  for (const auto& [offset, size] : free_) total += size;
  return total;
}

}  // namespace platform
