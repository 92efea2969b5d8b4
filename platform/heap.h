// The run time's heap, modelled on Turbo Pascal's: `capacity` bytes, blocks rounded up to
// 8 bytes, a free list in address order searched first-fit, neighbouring free blocks merged
// on free, MaxAvail the largest free block. Block sizes are 1..65,528 bytes.
//
// Only the bookkeeping lives in the heap's own address range; each block's bytes are a host
// allocation of their own (zero-filled), so AddressSanitizer reports an overrun or a use after
// FreeMem exactly as it would for any host buffer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace platform {

class Heap {
 public:
  static constexpr uint32_t kGranule = 8;

  explicit Heap(uint32_t capacity);

  // Null when the request cannot be met (0 bytes, more than 65,528, more than MaxAvail).
  uint8_t* Allocate(uint32_t size);
  enum class FreeResult { kOk, kNotABlock, kWrongSize };
  FreeResult Free(uint8_t* block, uint32_t size);
  uint32_t MaxAvail() const;
  uint32_t MemAvail() const;  // all free bytes
  static uint32_t Rounded(uint32_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

 private:
  struct Block {
    uint32_t offset;
    uint32_t size;  // as asked
    std::unique_ptr<uint8_t[]> bytes;
  };

  uint32_t capacity_;
  std::map<uint32_t, uint32_t> free_;  // offset -> rounded size, address order
  std::unordered_map<const uint8_t*, Block> blocks_;
};

}  // namespace platform
