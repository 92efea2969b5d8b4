/*
 * Checks ranges against the emulated megabyte and builds little-endian words and dwords from
 * single-byte accesses, so no address needs alignment.
 */
#include "platform/memory.h"

#include "platform/fault.h"

namespace platform {

std::span<uint8_t> PcMemory::Span(uint32_t linear, uint32_t size) {
  // Subtracting avoids the 32-bit wrap that linear + size could have; an empty range at exactly
  // 0x100000 passes.
  if (linear > kMemorySize || size > kMemorySize - linear) {
    MachineFault("memory range 0x%X + %u bytes leaves the 1 MiB address space", linear, size);
  }
  return std::span<uint8_t>(bytes_).subspan(linear, size);
}

std::span<const uint8_t> PcMemory::Span(uint32_t linear, uint32_t size) const {
  // The cast only shares the range check: the other overload writes nothing, and the result is
  // read-only again.
  return const_cast<PcMemory*>(this)->Span(linear, size);
}

uint16_t PcMemory::Word(uint32_t linear) const {
  return static_cast<uint16_t>(Byte(linear) | Byte(linear + 1) << 8);
}

void PcMemory::SetWord(uint32_t linear, uint16_t value) {
  SetByte(linear, static_cast<uint8_t>(value));
  SetByte(linear + 1, static_cast<uint8_t>(value >> 8));
}

uint32_t PcMemory::Dword(uint32_t linear) const {
  // Bytes 78 56 34 12 give 0x5678 and 0x1234, hence 0x12345678; widening first keeps the shift
  // unsigned.
  return Word(linear) | uint32_t{Word(linear + 2)} << 16;
}

void PcMemory::SetDword(uint32_t linear, uint32_t value) {
  SetWord(linear, static_cast<uint16_t>(value));
  SetWord(linear + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace platform
