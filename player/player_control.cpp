// Player control: install, play from memory or from a file, stop, and the exit hook.
//
// Vector 8 is read and written directly in the interrupt vector table (0000:0020, offset word
// then segment word). Everything that the timer handler depends on (vector 8, the exit chain,
// the PIT rate with TimerIsFast) changes only with interrupts disabled; TunePlaying is the
// hand-over: it is cleared before the playback state changes and set as the last step.
#include <algorithm>
#include <optional>

#include "player/player.h"

namespace player {

namespace {

constexpr uint16_t kVectorTableSegment = 0;
constexpr uint16_t kTimerVectorOffset = 8 * 4;
constexpr uint16_t kFastTimerRate = 50;

platform::CodeAddress ReadVector(std::span<uint8_t> entry) {
  return {static_cast<uint16_t>(entry[0] | (entry[1] << 8)),
          static_cast<uint16_t>(entry[2] | (entry[3] << 8))};
}

void WriteVector(std::span<uint8_t> entry, platform::CodeAddress address) {
  entry[0] = address.offset & 0xFF;
  entry[1] = address.offset >> 8;
  entry[2] = address.segment & 0xFF;
  entry[3] = address.segment >> 8;
}

}  // namespace

std::optional<uint16_t> TuneFileRange(int64_t file_size, int32_t offset, int32_t size) {
  // Sums in 64 bits: the same answers as the signed 32-bit rule for every offset and size a
  // caller may pass, without overflow.
  int64_t wanted = size;
  if (wanted == 0) wanted = std::min<int64_t>(file_size - offset, platform::kMaxHeapBlock);
  // A size above the largest heap block cannot be a tune buffer: refused as a bad range.
  if (wanted <= 0 || wanted > platform::kMaxHeapBlock || int64_t{offset} + wanted > file_size) {
    return std::nullopt;
  }
  // The run time's file positions are signed 32-bit numbers: a range that ends beyond the last
  // one they reach cannot be read as the program asks for it, and is a bad range too.
  if (int64_t{offset} + wanted > kLastFilePosition + 1) return std::nullopt;
  return static_cast<uint16_t>(wanted);
}

Player::Player(platform::Pc& pc) : pc_(pc), opl_(pc, OplPort, MasterVolume) {
  timer_handler_address_ = pc_.RegisterRoutine([this] { TimerHandler(); });
  exit_hook_address_ = pc_.RegisterRoutine([this] { PlayerExitHook(); });
}

void Player::InstallPlayer() {
  if (control_.PlayerInstalled) return;
  opl_.OplDetect();  // before the handler is hooked: no tick can split its writes
  pc_.DisableInterrupts();
  const auto vector = pc_.Memory(kVectorTableSegment, kTimerVectorOffset, 4);
  control_.SavedTimerVector = ReadVector(vector);
  control_.SavedExitHook = pc_.ExitProc();
  pc_.SetExitProc(exit_hook_address_);
  WriteVector(vector, timer_handler_address_);
  control_.PlayerInstalled = true;
  KeepFastTimer = false;
  timer_.TimerIsFast = false;
  pc_.EnableInterrupts();
}

void Player::StopTune() {
  control_.TunePlaying = false;
  if (control_.TuneOwned) {
    pc_.FreeMem(control_.TuneBuffer, control_.TuneBufferSize);
    control_.TuneOwned = false;
    control_.TuneBuffer = nullptr;
    replay_.TuneBase = {};
  }
  opl_.OplReset();
}

void Player::RemovePlayer() {
  if (!control_.PlayerInstalled) return;
  pc_.DisableInterrupts();
  WriteVector(pc_.Memory(kVectorTableSegment, kTimerVectorOffset, 4), control_.SavedTimerVector);
  if (timer_.TimerIsFast) RestoreTimerRate();
  pc_.EnableInterrupts();
  control_.PlayerInstalled = false;  // TimerIsFast keeps its value until InstallPlayer
}

void Player::PlayerExitHook() {
  pc_.SetExitProc(control_.SavedExitHook);
  StopTune();
  RemovePlayer();
}

PlayResult Player::PlayTune(std::span<const uint8_t> tune) {
  if (!opl_.State().OplPresent) return kNoOplChip;
  if (!control_.PlayerInstalled) return kNotInstalled;
  StopTune();
  // Wave select on; composite-sine mode and note-select off; rhythm mode off.
  opl_.OplWriteMainLine(kRegWaveSelectEnable, 0x20);
  opl_.OplWriteMainLine(kRegCsmNoteSelect, 0x00);
  opl_.OplWriteMainLine(kRegRhythm, 0x00);
  replay_.TuneBase = tune;

  // The whole walk is made, bounded by the span, before anything changes: a tune that is cut
  // short is refused like one with a wrong signature, with the timer mode unchanged.
  const TuneLayout layout = WalkTune(tune);
  if (const PlayResult refused = WalkResult(layout.status); refused != kTunePlays) return refused;
  replay_.Speed = layout.speed;

  if (layout.flags & kFlagSlowTimer) {
    timer_.TuneWantsFastTimer = false;
    if (!KeepFastTimer && timer_.TimerIsFast) {
      pc_.DisableInterrupts();
      timer_.TimerIsFast = false;
      RestoreTimerRate();
      pc_.EnableInterrupts();
    }
  } else {
    timer_.TuneWantsFastTimer = true;
    if (!timer_.TimerIsFast) {
      pc_.DisableInterrupts();
      timer_.TimerIsFast = true;
      SetTimerRate(kFastTimerRate);
      pc_.EnableInterrupts();
    }
  }

  replay_.InstrumentTable = layout.instrument_table;
  replay_.OrderCount = layout.order_count;
  replay_.OrderList = layout.order_list;
  replay_.PatternTable = layout.pattern_table;
  replay_.OrderPos = 0;
  SeekOrder();
  replay_.SpeedCount = 0;
  replay_.LineNumber = 0;
  control_.TunePlaying = true;
  return kTunePlays;
}

PlayResult Player::PlayTuneFile(std::string_view path, int32_t offset, int32_t size) {
  using platform::IoStatus;
  if (!control_.PlayerInstalled) return kNotInstalled;
  StopTune();

  // Read-only: a read-only tune must play, and the running executable (which carries the
  // intro's tune) can only be opened for reading.
  platform::FileHandle file;
  if (pc_.FileOpen(path, platform::FileMode::kReadOnly, &file) != IoStatus::kOk) {
    return kFileNotOpened;
  }
  int64_t file_size = 0;
  if (pc_.FileSize(file, &file_size) != IoStatus::kOk) {
    pc_.FileClose(file);
    return kBadByteRange;
  }
  const std::optional<uint16_t> range = TuneFileRange(file_size, offset, size);
  if (!range) {
    pc_.FileClose(file);
    return kBadByteRange;
  }
  size = *range;
  if (pc_.FileSeek(file, offset) != IoStatus::kOk) {
    pc_.FileClose(file);
    return kBadByteRange;
  }
  if (static_cast<int64_t>(pc_.MaxAvail()) < size) {
    pc_.FileClose(file);
    return kNotEnoughMemory;
  }
  uint8_t* buffer = pc_.GetMem(static_cast<uint32_t>(size));
  control_.TuneBuffer = buffer;
  const std::span<uint8_t> bytes(buffer, static_cast<size_t>(size));
  if (pc_.FileRead(file, bytes) != IoStatus::kOk) {
    pc_.FileClose(file);
    pc_.FreeMem(buffer, static_cast<uint32_t>(size));
    return kBadByteRange;
  }
  if (pc_.FileClose(file) != IoStatus::kOk) {
    pc_.FreeMem(buffer, static_cast<uint32_t>(size));
    return kBadByteRange;
  }
  const PlayResult result = PlayTune(bytes);
  if (result == kTunePlays) {
    control_.TuneOwned = true;
    control_.TuneBufferSize = static_cast<uint16_t>(size);
  } else {
    pc_.FreeMem(buffer, static_cast<uint32_t>(size));
    control_.TuneBuffer = nullptr;
    replay_.TuneBase = {};
  }
  return result;
}

}  // namespace player
