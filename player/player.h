// The RAD 1.0 music player: one object that owns the player's whole state.
//
// A program makes one Player on its Pc, calls InstallPlayer once, then PlayTune or PlayTuneFile
// as often as it likes and StopTune when it wants silence. From InstallPlayer on, TimerHandler
// runs on every timer interrupt (vector 8) and ticks the replay engine; at program end the exit
// procedure PlayerExitHook stops the tune, resets the chip and gives the timer back. The exit
// procedures run after the program's main returns, so the Player must outlive main: the program
// that uses it holds it for the whole run of the machine.
//
// The work is split by job over the source files:
//   tune_format.cpp    the layout and the header walk
//   opl_driver.cpp     the OPL2 chip driver (OplDriver, owned by the Player): writes, detection,
//                      reset, instruments, pitch, volume
//   replay_engine.cpp  PlayerTick and everything it calls
//   player_control.cpp InstallPlayer, PlayTune, PlayTuneFile, StopTune and the exit hook
//   timer_service.cpp  the PIT rate and TimerHandler
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/pc.h"
#include "player/opl_driver.h"
#include "player/opl_tables.h"
#include "player/play_result.h"
#include "player/tune_format.h"

namespace player {

// The replay engine's position and effect state. Positions are offsets from TuneBase.
struct ReplayState {
  std::span<const uint8_t> TuneBase;
  std::array<TunePos, kInstrumentCount> InstrumentTable{};
  uint8_t Speed = 0;       // ticks per line; 0 acts as 256
  uint8_t SpeedCount = 0;  // ticks still to pass before the next line tick
  uint16_t OrderCount = 0;
  TunePos OrderList = kNone;
  uint16_t OrderPos = 0;
  TunePos PatternTable = kNone;
  TunePos LinePtr = kNone;  // next LineRecord not yet played, or none
  uint8_t LineNumber = 0;   // 0..63: the line that the next line tick plays

  std::array<int8_t, kChannelCount> PitchSlide{};
  std::array<int8_t, kChannelCount> VolumeSlide{};
  std::array<bool, kChannelCount> ToneSlideActive{};
  std::array<uint8_t, kChannelCount> ToneSlideSpeed{};    // kept across lines and tunes
  std::array<uint16_t, kChannelCount> ToneSlideTarget{};  // kept across lines and tunes

  uint8_t FadeFraction = 0;  // 256ths of a MasterVolume step carried between fade steps
};

// Player control's state.
struct ControlState {
  bool PlayerInstalled = false;
  bool TunePlaying = false;
  bool TuneOwned = false;
  platform::CodeAddress SavedTimerVector;
  platform::CodeAddress SavedExitHook;
  uint8_t* TuneBuffer = nullptr;
  uint16_t TuneBufferSize = 0;
};

// The byte range rule of PlayTuneFile, for a file of `file_size` bytes: the number of bytes to
// read from `offset`, 1..65,528, or empty when the range is bad (result kBadByteRange). Size 0
// means from offset to the end of the file, at most 65,528 bytes; an explicit size above 65,528
// is refused. Only the numbers are looked at: the offset still has to be reached by a seek. The
// file may be larger than 2 GiB (the host's size), but a range has to end within the reach of
// the run time's signed 32-bit file positions, kLastFilePosition.
inline constexpr int64_t kLastFilePosition = INT32_MAX;
std::optional<uint16_t> TuneFileRange(int64_t file_size, int32_t offset, int32_t size);

// The timer service's state.
struct TimerState {
  uint16_t TimerDivisor = 0;     // last divisor programmed by SetTimerRate
  uint16_t TickAccumulator = 0;  // sum of TimerDivisor over the interrupts, modulo 65,536
  bool TimerIsFast = false;
  bool TuneWantsFastTimer = false;
};

class Player {
 public:
  explicit Player(platform::Pc& pc);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // --- Public operations.
  void InstallPlayer();
  // The tune stays the caller's and must stay unchanged in memory while it plays. Nothing
  // outside the span is ever read.
  PlayResult PlayTune(std::span<const uint8_t> tune);
  // offset and size as signed 32-bit numbers; size 0 means to the end of the file, at most
  // 65,528 bytes.
  PlayResult PlayTuneFile(std::string_view path, int32_t offset, int32_t size);
  void StopTune();

  // --- Public settings.
  uint16_t OplPort = 0x388;    // read afresh by every chip write
  uint8_t MasterVolume = 64;   // 0..64, scales every carrier volume
  int16_t FadeSpeed = 0;       // 8.8 steps per tick, positive down, negative up; 0 when done
  uint8_t FadeTarget = 0;      // where a fade ends
  bool PlayerPaused = false;   // while true the timer handler plays no ticks
  bool KeepFastTimer = false;  // cleared by InstallPlayer

  // --- Read-only views for tools and tests; reading changes nothing.
  const OplDriverState& Opl() const { return opl_.State(); }
  const ReplayState& Replay() const { return replay_; }
  const ControlState& Control() const { return control_; }
  const TimerState& Timer() const { return timer_; }
  uint16_t OrderPos() const { return replay_.OrderPos; }
  uint8_t LineNumber() const { return replay_.LineNumber; }
  uint8_t Speed() const { return replay_.Speed; }
  bool TunePlaying() const { return control_.TunePlaying; }
  bool KeyOn(int channel) const { return (Opl().KeyBlockShadow[channel] & kKeyOnBit) != 0; }
  // The channel's LinearPitch as its shadows hold it (65,194 for a channel never played).
  uint16_t GetChannelPitch(int channel) const { return opl_.GetChannelPitch(channel); }
  uint64_t TicksBegun() const { return ticks_begun_; }        // PlayerTick calls entered
  uint64_t TicksFinished() const { return ticks_finished_; }  // PlayerTick calls returned
  platform::CodeAddress TimerHandlerAddress() const { return timer_handler_address_; }
  platform::CodeAddress ExitHookAddress() const { return exit_hook_address_; }

 private:
  // --- Replay engine (replay_engine.cpp).
  void PlayerTick();
  bool SeekOrder();
  bool NextOrder();
  // Returns the line of a pattern break, if the entry asks for one.
  std::optional<uint8_t> PlayNote(int channel, uint8_t note, uint8_t instrument_effect,
                                  uint8_t parameter);
  void UpdateEffects();

  // --- Timer service (timer_service.cpp).
  void SetTimerRate(uint16_t rate);
  void RestoreTimerRate();
  void TimerHandler();

  // --- Player control (player_control.cpp).
  void RemovePlayer();
  void PlayerExitHook();

  void FadeStep();
  void LineTick();
  std::optional<uint8_t> PlayLine(bool last_line);
  void PatternBreak(uint8_t line);
  uint8_t OrderEntry(uint16_t index) const;

  platform::Pc& pc_;
  OplDriver opl_;
  ReplayState replay_;
  ControlState control_;
  TimerState timer_;
  uint64_t ticks_begun_ = 0;
  uint64_t ticks_finished_ = 0;
  platform::CodeAddress timer_handler_address_;
  platform::CodeAddress exit_hook_address_;
};

}  // namespace player
