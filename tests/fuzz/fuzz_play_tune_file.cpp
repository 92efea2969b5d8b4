// PlayTuneFile over arbitrary file contents, offsets, sizes, heap sizes and file faults, through
// an in-memory file system. Checked: a result code 0..7 that fits what happened, the file never
// left open, no heap block left behind by a failure, and a tune that plays is ticked within its
// bounds and then stopped with its buffer freed.
//
// Input layout: offset (4 bytes, little-endian), size (4 bytes), a control byte, then the file.
// Control bits 0..2: the file step that fails (0 and 7 none; 1 open, 2 size, 3 seek, 4 read,
// 5 short read, 6 close); bit 3: the offset is taken modulo the file size + 2, which keeps it near
// the file; bit 4: the size likewise; bits 5..7: the heap, 1,024 bytes shifted left by them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/fuzz/tick_watch.h"
#include "tests/reliability/memory_file_system.h"

namespace {

using reliability::FileStep;

constexpr int kTicks = 500;
constexpr char kPath[] = "TUNE.RAD";

int32_t Read32(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[i];
  return static_cast<int32_t>(value);
}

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
  platform::MachineConfig config;
  config.files = files;
  config.heap_size = 1024u << (control >> 5);  // 1 KiB to 128 KiB
  platform::Machine machine(config);
  player::Player player(machine);
  fuzz::TickWatch watch(machine);

  const int exit_code = machine.Run([&] {
    player.InstallPlayer();
    player.PlayerPaused = true;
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
      return;
    }
    const size_t tune_size = player.Control().TuneBufferSize;
    for (int i = 0; i < kTicks; ++i) watch.Tick(machine, player, tune_size);
    player.StopTune();
    if (machine.MaxAvail() != free_before) fuzz::Fail("StopTune left the buffer", 0, 0);
  });
  if (exit_code != 0) fuzz::Fail("the program did not end normally", exit_code, 0);
  return 0;
}
