// The run time: running the program and ending it, the exit-procedure chain, the heap with its
// fatal error, files, console output with the Ctrl-Break check, Delay and the random generator.
//
// Ending: main returning (exit code 0), Halt, the heap's fatal error (203) and the console's
// break check (255) all end in Run, which then runs the exit procedures: while the head is not
// null, take it, set the head to null and call the routine (each procedure puts back the head
// it saved, so the chain unwinds one link per call). A Halt inside an exit procedure changes
// the exit code and the chain goes on. PowerOff ends Run at once, without exit procedures.
//
// Random: RandSeed := RandSeed x 134,775,813 + 1 (32 bits); Random(n) is the high half of
// RandSeed x n. Randomize takes the time of day as DOS function 2Ch reports it: hours and
// minutes (CX) in the low word, seconds and hundredths (DX) in the high word.
#include <cstdio>
#include <string>

#include "platform/fault.h"
#include "platform/machine_state.h"

namespace platform {

namespace {
constexpr uint32_t kMsPerDay = 86'400'000;
constexpr uint32_t kRandMultiplier = 134'775'813;
constexpr int kHeapOverflowCode = 203;
constexpr int kBreakExitCode = 255;
}  // namespace

int Machine::Run(const std::function<void()>& main) {
  State& s = *state_;
  if (s.running) MachineFault("Machine::Run called while the machine runs a program");
  FlagScope running(s.running, true);
  s.exit_procedures_ran = false;
  s.interrupt_flag = true;  // DOS starts a program with interrupts enabled
  int exit_code = 0;
  try {
    try {
      main();
    } catch (const ProgramEnd& end) {
      exit_code = end.exit_code;
    }
    while (!s.exit_proc.IsNull()) {
      const CodeAddress procedure = s.exit_proc;
      s.exit_proc = {};
      try {
        Call(procedure);
      } catch (const ProgramEnd& end) {
        exit_code = end.exit_code;
      }
    }
    s.exit_procedures_ran = true;
  } catch (const PowerOffSignal& off) {
    return off.exit_code;
  }
  return exit_code;
}

void Machine::PowerOff(int exit_code) {
  if (!state_->running) MachineFault("PowerOff outside Machine::Run");
  throw PowerOffSignal{exit_code};
}

bool Machine::ExitProceduresRan() const {
  return state_->exit_procedures_ran;
}

void Machine::EndProgram(int exit_code) {
  if (!state_->running) MachineFault("the program ended (code %d) outside Machine::Run", exit_code);
  throw ProgramEnd{exit_code};
}

void Machine::Halt(uint8_t exit_code) {
  EndProgram(exit_code);
}

CodeAddress Machine::ExitProc() const {
  return state_->exit_proc;
}

void Machine::SetExitProc(CodeAddress head) {
  state_->exit_proc = head;
}

// --- Heap

uint8_t* Machine::GetMem(uint32_t size) {
  SafePoint();
  uint8_t* block = state_->heap.Allocate(size);
  if (!block) HeapOverflow(size);
  return block;
}

void Machine::HeapOverflow(uint32_t size) {
  State& s = *state_;
  const std::string report = "Runtime error 203 at 0000:0000: heap overflow (GetMem of " +
                             std::to_string(size) + " bytes, MaxAvail " +
                             std::to_string(s.heap.MaxAvail()) + ")";
  if (s.config.error_output) {
    s.config.error_output(report);
  } else {
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
  }
  EndProgram(kHeapOverflowCode);
}

void Machine::FreeMem(uint8_t* block, uint32_t size) {
  SafePoint();
  switch (state_->heap.Free(block, size)) {
    case Heap::FreeResult::kOk:
      return;
    case Heap::FreeResult::kNotABlock:
      MachineFault("FreeMem of %p, which the heap did not hand out", static_cast<void*>(block));
    case Heap::FreeResult::kWrongSize:
      MachineFault("FreeMem of %p with %u bytes, not the size it was allocated with",
                   static_cast<void*>(block), size);
  }
}

uint32_t Machine::MaxAvail() {
  SafePoint();
  return state_->heap.MaxAvail();
}

// --- Files

IoStatus Machine::FileOpen(std::string_view path, FileMode mode, FileHandle* handle) {
  SafePoint();
  return state_->files->Open(path, mode, handle);
}

IoStatus Machine::FileSize(FileHandle handle, int64_t* size) {
  SafePoint();
  return state_->files->Size(handle, size);
}

IoStatus Machine::FileSeek(FileHandle handle, int64_t position) {
  SafePoint();
  return state_->files->Seek(handle, position);
}

IoStatus Machine::FileRead(FileHandle handle, std::span<uint8_t> buffer) {
  SafePoint();
  return state_->files->Read(handle, buffer);
}

IoStatus Machine::FileClose(FileHandle handle) {
  SafePoint();
  return state_->files->Close(handle);
}

std::string Machine::ExecutablePath() {
  SafePoint();
  return state_->config.executable_path;
}

// --- Console

void Machine::ConsoleWrite(std::string_view text) {
  SafePoint();
  State& s = *state_;
  s.console.Write(text);
  const uint8_t flags = s.memory.Byte(kBdaBreakFlag);
  if (flags & kBreakFlagBit) {
    s.memory.SetByte(kBdaBreakFlag, flags & ~kBreakFlagBit);
    s.console.Write("^C\r\n");
    EndProgram(kBreakExitCode);
  }
}

// --- Delay and time of day

void Machine::Delay(uint16_t ms) {
  SafePoint();
  // A program that looks for keys between delays waits for its delays alone.
  DisarmPolls();
  const EmuTime end = Now() + ms * kNsPerMs;
  while (Now() < end) WaitForEvent(end);
}

void Machine::WaitUntil(EmuTime time) {
  SafePoint();
  DisarmPolls();  // as with a Delay
  while (Now() < time) WaitForEvent(time);
}

EmuTime Machine::Idle(uint16_t most_ms) {
  SafePoint();
  DisarmPolls();  // as with a Delay
  const EmuTime start = Now();
  const EmuTime end = start + most_ms * kNsPerMs;
  const uint64_t interrupts = InterruptsDelivered();
  while (Now() < end && InterruptsDelivered() == interrupts && state_->keyboard.Count() == 0) {
    WaitForEvent(end);
  }
  return Now() - start;
}

uint32_t Machine::TimeOfDayMs() const {
  const State& s = *state_;
  if (s.config.clock == ClockKind::kReal && s.config.time_of_day_ms) {
    return s.config.time_of_day_ms();
  }
  return static_cast<uint32_t>((s.config.start_time_of_day_ms + Now() / kNsPerMs) % kMsPerDay);
}

// --- Random

void Machine::Randomize() {
  SafePoint();
  const uint32_t ms = TimeOfDayMs();
  const uint32_t hours = ms / 3'600'000;
  const uint32_t minutes = ms / 60'000 % 60;
  const uint32_t seconds = ms / 1'000 % 60;
  const uint32_t hundredths = ms / 10 % 100;
  const uint32_t cx = hours << 8 | minutes;
  const uint32_t dx = seconds << 8 | hundredths;
  state_->rand_seed = dx << 16 | cx;
}

uint16_t Machine::Random(uint16_t range) {
  SafePoint();
  State& s = *state_;
  s.rand_seed = s.rand_seed * kRandMultiplier + 1;
  return static_cast<uint16_t>((uint64_t{s.rand_seed} * range) >> 32);
}

}  // namespace platform
