// PlayTuneFile over arbitrary file contents, offsets, sizes, heap sizes and file faults, through
// an in-memory file system. Checked: a result code 0..7 that fits what happened, the file never
// left open, no heap block left behind by a failure, and a tune that plays is ticked within its
// bounds (ticks in proportion to its size, until the song has looped or only silence is left:
// loop_watch.h) and then stopped with its buffer freed. The program must never end (a heap
// overflow's exit 203): outside a program run the machine reports that as a fault and aborts,
// which libFuzzer takes for a crash.
//
// Input layout: offset (4 bytes, little-endian), size (4 bytes), a control byte, then the file.
// Control bits 0..2: the file step that fails (0 and 7 none; 1 open, 2 size, 3 seek, 4 read,
// 5 short read, 6 close); bit 3: the offset is taken modulo the file size + 2, which keeps it near
// the file; bit 4: the size likewise; bits 5..7: the heap, 1,024 bytes shifted left by them.
//
// One machine per heap size, made once with the player installed on it (the chip found with
// every wait the driver makes), serves every input of that size: the file it reads is the
// input's own, and from then on the driver's waits on the chip, the chip's register file, which
// only the synthesis reads, and the BIOS clock are left out (lean_pc.h), as are the safe point
// after every tick (tick_watch.h) and the ticks that repeat what was checked (loop_watch.h).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/fuzz/lean_pc.h"
#include "tests/fuzz/loop_watch.h"
#include "tests/fuzz/tick_watch.h"
#include "tests/reliability/memory_file_system.h"

namespace {

using reliability::FileStep;

constexpr size_t kMaxTicks = 500;
constexpr char kPath[] = "TUNE.RAD";
constexpr int kHeapSizes = 8;

int32_t Read32(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[i];
  return static_cast<int32_t>(value);
}

// The machine's file system: the files of the input at hand.
class InputFiles final : public platform::FileSystem {
 public:
  using IoStatus = platform::IoStatus;
  std::shared_ptr<reliability::MemoryFileSystem> files;

  IoStatus Open(std::string_view path, platform::FileMode mode,
                platform::FileHandle* handle) override {
    return files->Open(path, mode, handle);
  }
  IoStatus Size(platform::FileHandle handle, int64_t* size) override {
    return files->Size(handle, size);
  }
  IoStatus Seek(platform::FileHandle handle, int64_t position) override {
    return files->Seek(handle, position);
  }
  IoStatus Read(platform::FileHandle handle, std::span<uint8_t> buffer) override {
    return files->Read(handle, buffer);
  }
  IoStatus Close(platform::FileHandle handle) override { return files->Close(handle); }
};

struct Rig {
  std::shared_ptr<InputFiles> files = std::make_shared<InputFiles>();
  platform::Machine machine;
  fuzz::LeanPc pc{machine};
  player::Player player{pc};
  fuzz::TickWatch watch{pc};
  fuzz::LoopWatch loop;

  static platform::MachineConfig Config(std::shared_ptr<InputFiles> files, uint32_t heap_size) {
    platform::MachineConfig config;
    config.files = std::move(files);
    config.heap_size = heap_size;
    return config;
  }
  explicit Rig(uint32_t heap_size) : machine(Config(files, heap_size)) {
    player.InstallPlayer();
    pc.LeanChip();
    pc.SkipCallsTo(player.Control().SavedTimerVector);  // the BIOS clock
    player.PlayerPaused = true;                         // the target ticks the engine itself
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  int32_t offset = Read32(data);
  int32_t length = Read32(data + 4);
  const uint8_t control = data[8];
  const int fault = (control & 0x07) % 7;
  std::vector<uint8_t> contents(data + 9, data + size);
  const int64_t near = static_cast<int64_t>(contents.size()) + 2;
  if (control & 0x08) offset = static_cast<int32_t>((offset & 0x7FFFFFFF) % near);
  if (control & 0x10) length = static_cast<int32_t>((length & 0x7FFFFFFF) % near);

  auto files = std::make_shared<reliability::MemoryFileSystem>();
  files->Add(kPath, std::move(contents));
  switch (fault) {
    case 1:
      files->FailAt(FileStep::kOpen, platform::IoStatus::kAccessDenied);
      break;
    case 2:
      files->FailAt(FileStep::kSize);
      break;
    case 3:
      files->FailAt(FileStep::kSeek);
      break;
    case 4:
      files->FailAt(FileStep::kRead);
      break;
    case 5:
      files->FailAt(FileStep::kRead, platform::IoStatus::kOk);  // short read
      break;
    case 6:
      files->FailAt(FileStep::kClose, platform::IoStatus::kInvalidHandle);
      break;
    default:
      break;
  }
  static std::unique_ptr<Rig> rigs[kHeapSizes];
  std::unique_ptr<Rig>& rig = rigs[control >> 5];
  if (!rig) rig = std::make_unique<Rig>(1024u << (control >> 5));  // 1 KiB to 128 KiB
  rig->files->files = files;
  platform::Machine& machine = rig->machine;
  player::Player& player = rig->player;
  const uint32_t free_before = machine.MaxAvail();
  const player::PlayResult result = player.PlayTuneFile(kPath, offset, length);
  if (result > player::kNotEnoughMemory || result == player::kNoOplChip ||
      result == player::kNotInstalled) {
    fuzz::Fail("PlayTuneFile gave a code it cannot give here", result, 0);
  }
  if (files->open_now() != 0) fuzz::Fail("the file was left open", result, 0);
  if (fault == 1 && result != player::kFileNotOpened) {
    fuzz::Fail("a failed open did not give 5", result, 0);
  }
  if (fault >= 2 && result == player::kTunePlays) {
    fuzz::Fail("a tune played although a file step failed", fault, 0);
  }
  if (result != player::kTunePlays) {
    if (machine.MaxAvail() != free_before) fuzz::Fail("a block stayed allocated", result, 0);
    return 0;
  }
  const size_t tune_size = player.Control().TuneBufferSize;
  const size_t ticks = fuzz::TicksFor(tune_size, kMaxTicks);
  rig->loop.Clear();
  {
    const fuzz::TicksWithInterruptsOff interrupts_off(machine);
    for (size_t i = 0; i < ticks && !rig->loop.NothingNew(player, ticks - i); ++i) {
      rig->watch.Tick(machine, player, tune_size);
    }
  }
  player.StopTune();
  if (machine.MaxAvail() != free_before) fuzz::Fail("StopTune left the buffer", 0, 0);
  return 0;
}
