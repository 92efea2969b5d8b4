// The emulated PC as the program sees it.
//
// This is the whole door between the program (intro/, player/) and the machine: the hardware and
// run-time operations that a DOS program of 1996 used, one call each. The program includes this
// header and nothing else of platform/.
//
// Safe points: the timer interrupt (IRQ 0, vector 8) can strike only inside a call of this
// interface: every port access, every BIOS and run-time call, every wait, and EnableInterrupts.
// It is delivered only while the interrupt flag is set and the interrupt controller has had its
// end-of-interrupt for the previous one. The handler runs with the flag clear and is never
// re-entered. Plain memory accesses through the spans below are not safe points.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// A real-mode far pointer, as the interrupt vector table stores it: offset word, then segment.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;

  bool IsNull() const { return offset == 0 && segment == 0; }
  bool operator==(const FarPtr&) const = default;
};

// A code address: a far pointer that names a routine registered with RegisterRoutine (an
// interrupt handler, an exit procedure). The BIOS's own timer handler is one.
using CodeAddress = FarPtr;

// File access modes, as the run time's FileMode numbers them.
enum class FileMode : uint8_t {
  kReadOnly = 0,
  kWriteOnly = 1,
  kReadWrite = 2,
};

// I/O status of a file operation, as the run time's IOResult numbers them; 0 is success.
enum class IoStatus : uint16_t {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kDiskReadError = 100,  // also a read that delivered fewer bytes than asked
  kFileNotOpen = 103,
};

// An open file of the run time; valid from a successful FileOpen until FileClose.
struct FileHandle {
  int id = -1;
};

// Largest block the heap hands out, in bytes.
inline constexpr uint32_t kMaxHeapBlock = 65'528;

class Pc {
 public:
  virtual ~Pc() = default;

  // --- CPU: the interrupt flag (cli / sti). EnableInterrupts is a safe point.
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
  virtual bool InterruptsEnabled() const = 0;

  // --- I/O port bus. Every access costs bus time and is a safe point.
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;

  // --- The 1 MiB real-mode address space: segment * 16 + offset, `size` bytes from there.
  // Not a safe point. The range must lie inside the megabyte.
  virtual std::span<uint8_t> Memory(uint16_t segment, uint16_t offset, uint32_t size) = 0;

  // --- Code addresses. RegisterRoutine gives a routine its own code address; Call runs the
  // routine that an address names. Called from an interrupt handler with a handler's address,
  // Call hands the interrupt on so that the routine runs exactly as if the interrupt had been
  // delivered to it (the BIOS timer handler counts the tick and acknowledges the interrupt).
  virtual CodeAddress RegisterRoutine(std::function<void()> routine) = 0;
  virtual void Call(CodeAddress routine) = 0;

  // --- BIOS video service, interrupt 0x10.
  virtual void BiosSetVideoMode(uint8_t mode) = 0;  // function 0x00; modes 0x13 and 0x03
  // Function 0x1012: DAC registers first..first+count-1 from `rgb` (3 bytes each, 6-bit values).
  virtual void BiosSetDacBlock(uint8_t first, uint16_t count, std::span<const uint8_t> rgb) = 0;

  // --- BIOS keyboard service, interrupt 0x16. A key word is scan code << 8 | character code.
  // Function 0x01: whether a key waits; it stays in the buffer. `key_word` may be null.
  virtual bool BiosKeyWaiting(uint16_t* key_word) = 0;
  // Function 0x00: waits for a key if none waits, removes it and returns its whole key word.
  virtual uint16_t BiosReadKey() = 0;

  // --- Run time: heap. GetMem hands out a block of 1..kMaxHeapBlock bytes; when the heap cannot
  // meet the request the program ends through the fatal-error path (exit code 203, a message on
  // standard error, the exit procedures run) and GetMem does not return.
  virtual uint8_t* GetMem(uint32_t size) = 0;
  virtual void FreeMem(uint8_t* block, uint32_t size) = 0;
  virtual uint32_t MaxAvail() = 0;  // size of the largest free block

  // --- Run time: ending the program. Halt runs the exit procedures and ends the program with
  // the exit code; it does not return. The exit-procedure chain is one code address (null: the
  // chain is empty); each procedure saves the head it found and puts it back when it runs.
  [[noreturn]] virtual void Halt(uint8_t exit_code) = 0;
  virtual CodeAddress ExitProc() const = 0;
  virtual void SetExitProc(CodeAddress head) = 0;

  // --- Run time: files for block access in 1-byte records. Each returns its I/O status.
  virtual IoStatus FileOpen(std::string_view path, FileMode mode, FileHandle* handle) = 0;
  virtual IoStatus FileSize(FileHandle handle, int64_t* size) = 0;
  virtual IoStatus FileSeek(FileHandle handle, int64_t position) = 0;
  // Reads exactly buffer.size() bytes; fewer is kDiskReadError.
  virtual IoStatus FileRead(FileHandle handle, std::span<uint8_t> buffer) = 0;
  virtual IoStatus FileClose(FileHandle handle) = 0;
  // The full path of the running executable.
  virtual std::string ExecutablePath() = 0;

  // --- Run time: console text output, straight to the text screen at the cursor (carriage
  // return, line feed and scrolling as the BIOS teletype does). After a Ctrl-Break it writes
  // "^C" and a line end and ends the program with exit code 255.
  virtual void ConsoleWrite(std::string_view text) = 0;

  // --- Run time: a wait of `ms` milliseconds (interrupts go on being delivered).
  virtual void Delay(uint16_t ms) = 0;

  // --- Run time: the uniform random generator. Randomize seeds it from the time of day;
  // Random(range) gives 0..range-1 (0 when range is 0).
  virtual void Randomize() = 0;
  virtual uint16_t Random(uint16_t range) = 0;
};

// Conversion to the nearest integer with halves rounded away from zero (the run time's Round).
int32_t RoundHalfAway(double value);

}  // namespace platform
