// Yamaha YM3812 (OPL2) FM synthesis chip with its YM3014 DAC: nine two-operator channels,
// one output sample per 72 master clocks (49,715.9 Hz at 3,579,545 Hz).
//
// The chip knows nothing of ports, threads or wall time: the caller owns the clock. It writes
// registers between samples and asks for samples; a write lands before the next sample made.
//
// Register map (operator registers: 18 slots at offsets 00-05, 08-0D, 10-15; channel c's
// modulator is slot offset (c / 3) * 8 + c % 3, its carrier that plus 3):
//
//   01  --x- ----  waveform select enable (0: every operator plays a sine)
//   02  xxxx xxxx  timer 1 preset, counts 80 us steps up to 256
//   03  xxxx xxxx  timer 2 preset, counts 320 us steps up to 256
//   04  x--- ----  reset IRQ and timer flags (the other bits of this write are ignored)
//       -x-- ----  mask timer 1 (no flag on overflow)
//       --x- ----  mask timer 2
//       ---- --x-  start timer 2
//       ---- ---x  start timer 1
//   08  x--- ----  CSM: timer 1 overflow keys every channel on and off
//       -x-- ----  note select: key code low bit from F-number bit 8 (1) or bit 9 (0)
//   20+ x--- ----  tremolo (AM)            40+ xx-- ----  key scale level 0, 3, 1.5, 6 dB/oct
//       -x-- ----  vibrato                     --xx xxxx  total level, 0.75 dB steps
//       --x- ----  EG type: hold sustain   60+ xxxx ----  attack rate
//       ---x ----  key scale rate              ---- xxxx  decay rate
//       ---- xxxx  frequency multiplier    80+ xxxx ----  sustain level, 3 dB steps (15: 93 dB)
//   E0+ ---- --xx  waveform                    ---- xxxx  release rate
//   A0-A8 xxxx xxxx  F-number bits 0-7
//   B0-B8 --x- ----  key on
//         ---x xx--  block (octave)
//         ---- --xx  F-number bits 8-9
//   BD  x--- ----  tremolo depth 4.8 dB (1) or 1 dB (0)
//       -x-- ----  vibrato depth 14 cents (1) or 7 cents (0)
//       --x- ----  rhythm mode: channels 6-8 become five drums
//       ---x ----  bass drum key (channel 6)   ---- -x--  tom-tom key (channel 8 modulator)
//       ---- x---  snare key (channel 7 carrier) ---- --x-  cymbal key (channel 8 carrier)
//       ---- ---x  hi-hat key (channel 7 modulator)
//   C0-C8 ---- xxx-  modulator feedback (0: none)
//         ---- ---x  connection: 0 modulator -> carrier, 1 both to the output
//
// Registers 02-04 and the status (ReadStatus) are the timers' (opl2_timers.h): bit 7 IRQ (a timer
// flag is set), bit 6 timer 1 overflow, bit 5 timer 2 overflow; bits 2 and 1 read as 1. The clock
// and the native rate are in opl2_timing.h.
//
// The mix: each sample, every channel's output (a melodic channel's carrier, or both operators
// with connection 1, each halved; in rhythm mode the drums, doubled) is summed as a 32-bit
// integer, and the sum goes through the DAC (Dac): clamped to 16 bits, then rounded to the
// YM3014's 10-bit mantissa. For views, Generate can also give each channel's output before the
// sum; then, exactly, sample == Dac(sum of the channels' outputs not muted).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/opl2/opl2_tables.h"
#include "platform/opl2/opl2_timers.h"

namespace platform {

namespace opl2 {
// Channels of two operators each; in rhythm mode 6 to 8 play the five drums.
inline constexpr int kChannelCount = 9;
// One carrier at full level in a channel's output: an operator's output (at most 4 x 2042 in
// magnitude) halved into the sum. A channel's meter reads full scale there.
inline constexpr int kCarrierFullScale = 4084;
}  // namespace opl2

// One native sample's output of each channel before the mix, channel 0 first. In melodic mode a
// channel's magnitude is at most 4,084 with connection 0 (its carrier at full level) and 8,168
// with connection 1 (both operators at full level). In
// rhythm mode channel 6 is the bass drum, 7 the hi-hat and snare together, 8 the tom-tom and
// cymbal together, each drum counted double as the chip sums it (at most 8,168 a channel).
using Opl2ChannelSamples = std::array<int16_t, opl2::kChannelCount>;

class Opl2Chip {
 public:
  Opl2Chip();

  // Power-on state: every register 0, every envelope silent, timers stopped.
  void Reset();
  void WriteRegister(uint8_t reg, uint8_t value);
  // The last value written to a register (the chip itself cannot be read back).
  uint8_t Register(uint8_t reg) const;
  // The status byte, as of the samples generated so far.
  uint8_t ReadStatus() const;
  // Generates out.size() consecutive samples at the native rate: the mix of the channels not
  // muted.
  void Generate(std::span<int16_t> out);
  // The same samples, and each channel's own output of each of them in `channels` (at least
  // out.size() entries): out[i] == Dac(sum of channels[i][ch] over the channels not muted).
  // Muted channels' outputs are given too. Costs what the mix costs plus the stores; the plain
  // Generate does none of this work.
  void Generate(std::span<int16_t> out, std::span<Opl2ChannelSamples> channels);
  // The channels left out of the mix, bit ch for channel ch (bits above 8 are ignored). Only the
  // output changes: registers, envelopes and phases run on as before, so unmuting brings a
  // channel back where it would be. Not a chip register: kept across Reset. 0 (none muted) gives
  // the mix bit for bit, through the plain path.
  void SetMutedChannels(uint16_t mask);
  uint16_t MutedChannels() const { return muted_channels_; }
  // The YM3014 DAC: a sum of channel outputs clamped to 16 bits, then rounded to 10 bits of
  // mantissa with a 3-bit exponent (below 512 in magnitude exact; each doubling above drops one
  // more low bit, rounding towards minus infinity).
  static int16_t Dac(int32_t channel_sum);

 private:
  enum class Stage : uint8_t { kAttack, kDecay, kSustain, kRelease };

  // Where a key-on comes from; an operator sounds while any of these holds it down.
  static constexpr uint8_t kKeyChannel = 1 << 0;  // B0-B8 bit 5
  static constexpr uint8_t kKeyRhythm = 1 << 1;   // BD drum bits
  static constexpr uint8_t kKeyCsm = 1 << 2;      // timer 1 overflow in CSM mode, one sample

  // Operator state, except for the phase and its step, which the sample loop advances for every
  // operator on every sample (OperatorLanes).
  struct Operator {
    // Running state.
    uint16_t envelope = 0x3FF;  // attenuation, 0.09375 dB steps: 0 loudest, 0x3FF silent
    Stage stage = Stage::kRelease;
    bool key_down = false;    // the key as the envelope generator last saw it
    uint8_t key_sources = 0;  // kKey* bits
    // Derived from the registers on every write that changes them.
    uint16_t level = 0;          // total level plus key scale level, envelope steps
    uint16_t sustain_level = 0;  // envelope steps
    uint8_t tremolo_mask = 0;    // 0xFF with tremolo on, else 0
    // Envelope, level and tremolo together, times 4 (the log-sine's 4.8 scale), and the
    // output table from that attenuation on; kept up to date by RefreshAttenuation whenever
    // one of them changes.
    uint16_t attenuation_x4 = 0;
    const int16_t* output = nullptr;
    bool vibrato = false;
    std::array<uint8_t, 4> rate{};  // effective envelope rate (0..63) per Stage
    const uint16_t* waveform = nullptr;
    // The current stage's rate, unpacked from opl2::EnvelopeRate (see SelectEnvelopeRate).
    bool stage_check = true;  // look at the stage before the next step (see StepEnvelope)
    uint8_t stage_rate = 0;
    // The envelope steps on samples whose counter ends in this many 0 bits (or more); 32 only
    // when the counter wraps to 0. Mirrored in envelope_due_.
    uint8_t step_bits = 0;
    uint32_t step_shift = 0;
    uint32_t step_increments = 0;
  };

  // Operators are numbered 0..17, two per channel: 2 * channel + 0 modulator, + 1 carrier.
  // Each array has room for a multiple of four operators, so that a loop over all of them runs
  // in whole vector registers; the spare entries stay 0.
  static constexpr int kLanes = 20;
  struct OperatorLanes {
    // 10.10 fixed point: bits 10-19 index the waveform.
    alignas(16) std::array<uint32_t, kLanes> phase{};
    // Without vibrato, or for the vibrato's current step.
    alignas(16) std::array<uint32_t, kLanes> phase_step{};
  };

  struct Channel {
    // The modulator's last two outputs, by the parity of the sample that made them: its
    // feedback, and (the previous sample's) what reaches the carrier or the output. Each
    // sample's output takes the place of the one two samples back.
    std::array<int32_t, 2> modulator_out{};
    int32_t feedback_shift = 0;  // 10 - FB, or 0 for no feedback
    int32_t feedback_mask = 0;   // ~0 with feedback, 0 without
    bool additive = false;       // connection 1
  };

  // Register fields of operator `op` and of channel `ch`.
  uint8_t OperatorRegister(int group, int op) const;
  uint32_t BlockFnum(int ch) const;  // block in bits 10-12, F-number in bits 0-9

  void UpdateOperator(int op);
  void UpdateChannel(int ch);
  uint32_t PhaseStep(int op, int32_t vibrato_offset) const;
  void SetRhythmKeys(uint8_t bd_value);

  int16_t NextSample();
  int16_t NextSampleByChannel(Opl2ChannelSamples& channels);
  // The work of a sample before the channels' outputs (returns the sample's parity), and after
  // their sum.
  uint32_t BeginSample();
  int16_t EndSample(int32_t channel_sum);
  void ApplyKeys();
  void CatchUpNoise(uint64_t samples);
  void UpdateLfos();
  void StepOperators(uint32_t envelope_counter);
  void StepEnvelope(int op, uint32_t envelope_counter);
  void CheckStageNextSample(int op);
  void SetStepBits(int op, uint8_t bits);
  void AdvanceStage(int op);
  void RefreshAttenuation(Operator& op) const;
  void SelectEnvelopeRate(int op);
  static int32_t OperatorOutput(const Operator& op, uint32_t phase);
  int32_t MelodicChannel(int ch, uint32_t parity);
  // Channels 6, 7 and 8 in rhythm mode.
  std::array<int32_t, 3> RhythmChannels(uint32_t parity);
  void OnTimer1Overflow();

  const opl2::Tables* tables_;  // shared, read-only
  std::array<uint8_t, 256> registers_{};
  std::array<Operator, 18> operators_{};
  OperatorLanes lanes_;
  // Bit op of entry k is set when operator op's step_bits is k: the envelopes due on a sample
  // are those of the entries up to the number of trailing 0 bits of its counter.
  std::array<uint32_t, 33> envelope_due_{};
  std::array<Channel, opl2::kChannelCount> channels_{};

  uint64_t samples_generated_ = 0;  // the timers' clock: 4 samples to an 80 us step
  uint32_t envelope_counter_ = 0;   // counts samples from 1; drives the envelope rates
  bool keys_changed_ = false;

  uint32_t noise_ = 1;  // 23-bit LFSR (bit 23 is its output)
  // How many samples' steps noise_ has taken: only the rhythm mode hears the noise, so outside
  // it the generator catches up 64 steps at a time (CatchUpNoise).
  uint64_t noise_samples_ = 0;
  uint32_t tremolo_ = 0;  // current tremolo attenuation, envelope steps
  int32_t vibrato_ = 0;   // current vibrato factor, 1.3 fixed point

  Opl2Timers timers_;
  // When timer 1 next overflows (in samples_generated_), for CSM; Opl2Timers::kNever if stopped.
  uint64_t timer1_overflow_ = Opl2Timers::kNever;

  uint16_t muted_channels_ = 0;
};

}  // namespace platform
