// YM3812 synthesis. The order of work within one sample, and every rounding, follows the
// chip as the public die analyses and emulators describe it: keys, then the LFOs and noise,
// then each operator's envelope and phase, then the channel outputs, summed and passed
// through the YM3014's floating-point DAC.
#include "platform/opl2/opl2_chip.h"

#include <algorithm>
#include <bit>

#include "platform/opl2/opl2_timing.h"

namespace platform {
namespace {

constexpr uint16_t kEnvelopeMax = 0x3FF;
// Above this envelope attenuation an operator's output is taken as silence.
constexpr uint16_t kEnvelopeQuiet = 0x380;
// An attenuation (x 4) that shifts every exponent table entry down to 0.
constexpr uint16_t kSilentAttenuationX4 = 0x1000;
constexpr int kRhythmFirstChannel = 6;

// The timers count in master clocks: 288 to an 80 us step of timer 1, 4 samples.
constexpr uint64_t kTimer1SamplesPerStep = 288 / opl2::kClocksPerSample;
constexpr uint8_t kTimerControl = 0x04;

// Tremolo: a triangle of 210 steps up and down, each step 64 samples.
constexpr uint16_t kTremoloPeriod = 210 * 64;
// The tremolo and the vibrato change only on samples whose number (from power-on) is a multiple
// of this: the tremolo's triangle moves in whole steps of 64 samples, its attenuation in 128 or
// 512 of them, and the vibrato in 1024.
constexpr uint64_t kLfoStepSamples = 64;
// Vibrato: the F-number's top three bits times this factor (1.3 fixed point), by the top three
// bits of the vibrato counter; the shallow depth halves it.
constexpr std::array<int8_t, 8> kVibratoFactor = {8, 4, 0, -4, -8, -4, 0, 4};

// Register offset of an operator slot (0..17) in the 0x20..0xF5 groups, and the reverse.
constexpr int SlotOffset(int slot) {
  return slot + 2 * (slot / 6);
}
// Slot numbering runs modulators 0-2, carriers 3-5 for channels 0-2, and so on; operators_
// keeps each channel's pair together.
constexpr int OperatorOfSlot(int slot) {
  const int channel = (slot / 6) * 3 + slot % 3;
  return 2 * channel + (slot % 6) / 3;
}
constexpr int SlotOfOperator(int op) {
  const int channel = op / 2;
  return (channel / 3) * 6 + channel % 3 + 3 * (op % 2);
}

// Slot number of an operator register offset (low five bits), -1 for the gaps 6, 7, 14, 15.
constexpr int SlotOfOffset(int offset) {
  if (offset >= 0x16 || (offset & 7) >= 6) return -1;
  return (offset >> 3) * 6 + (offset & 7);
}

// The YM3014 keeps a 10-bit mantissa with a 3-bit exponent: values below 512 in magnitude
// pass exactly, each doubling above that drops one more low bit (rounding towards -infinity).
// The bits kept, by the magnitude's bits above its low nine (the exponent).
constexpr std::array<int32_t, 64> kDacKeptBits = [] {
  std::array<int32_t, 64> kept{};
  for (uint32_t high = 0; high < kept.size(); ++high)
    kept[high] = ~((1 << std::bit_width(high)) - 1);
  return kept;
}();

[[gnu::always_inline]] inline int16_t DacRoundTrip(int32_t value) {
  // The sum is clamped before the DAC, and the clamped values pass as they are.
  if (value < -32768) return -32768;
  if (value > 32767) return 32767;
  const uint32_t magnitude_bits = static_cast<uint32_t>(value ^ (value >> 31));  // 0..32767
  return static_cast<int16_t>(value & kDacKeptBits[magnitude_bits >> 9]);
}

}  // namespace

int16_t Opl2Chip::Dac(int32_t channel_sum) {
  return DacRoundTrip(channel_sum);
}

Opl2Chip::Opl2Chip() : tables_(&opl2::GetTables()), timers_(kTimer1SamplesPerStep) {
  Reset();
}

void Opl2Chip::Reset() {
  registers_.fill(0);
  operators_ = {};
  lanes_ = {};
  envelope_due_ = {};
  channels_ = {};
  samples_generated_ = 0;
  envelope_counter_ = 0;
  keys_changed_ = false;
  noise_ = 1;
  noise_samples_ = 0;
  tremolo_ = 0;
  vibrato_ = 0;
  timers_.Reset();
  timer1_overflow_ = Opl2Timers::kNever;
  for (int op = 0; op < 18; ++op) UpdateOperator(op);
}

uint8_t Opl2Chip::OperatorRegister(int group, int op) const {
  return registers_[group + SlotOffset(SlotOfOperator(op))];
}

uint32_t Opl2Chip::BlockFnum(int ch) const {
  return ((registers_[0xB0 + ch] & 0x1F) << 8) | registers_[0xA0 + ch];
}

uint8_t Opl2Chip::Register(uint8_t reg) const {
  // A flag reset is not kept in register 04; the timers keep its last other value.
  return reg == kTimerControl ? timers_.Control() : registers_[reg];
}

uint8_t Opl2Chip::ReadStatus() const {
  return timers_.Status(samples_generated_);
}

// --- Register writes ---------------------------------------------------------------------

void Opl2Chip::WriteRegister(uint8_t reg, uint8_t value) {
  if (reg == kTimerControl) {
    timers_.Write(reg, value, samples_generated_);
    timer1_overflow_ = timers_.Timer1OverflowAfter(samples_generated_);
    return;
  }
  registers_[reg] = value;

  if ((reg >= 0x20 && reg < 0xA0) || reg >= 0xE0) {
    // Operator groups 20, 40, 60, 80 and E0; offsets 6, 7, 14, 15 and above 21 are unused.
    const int slot = SlotOfOffset(reg & 0x1F);
    if (slot >= 0) UpdateOperator(OperatorOfSlot(slot));
  } else if (reg >= 0xA0 && reg <= 0xA8) {
    UpdateChannel(reg - 0xA0);
  } else if (reg >= 0xB0 && reg <= 0xB8) {
    const int ch = reg - 0xB0;
    UpdateChannel(ch);
    for (Operator* op : {&operators_[2 * ch], &operators_[2 * ch + 1]}) {
      op->key_sources = (op->key_sources & ~kKeyChannel) | ((value & 0x20) ? kKeyChannel : 0);
    }
    keys_changed_ = true;
  } else if (reg >= 0xC0 && reg <= 0xC8) {
    Channel& c = channels_[reg - 0xC0];
    const int feedback = (value >> 1) & 7;
    c.feedback_shift = feedback ? 10 - feedback : 0;
    c.feedback_mask = feedback ? ~0 : 0;
    c.additive = value & 1;
  } else if (reg == 0xBD) {
    SetRhythmKeys(value);
    UpdateLfos();  // the depths take effect from the next sample
  } else if (reg == 0x02 || reg == 0x03) {
    timers_.Write(reg, value, samples_generated_);  // the next overflow stays where it was
  } else if (reg == 0x01 || reg == 0x08) {
    // Waveform enable and note select reach every operator.
    for (int op = 0; op < 18; ++op) UpdateOperator(op);
  }
}

void Opl2Chip::UpdateChannel(int ch) {
  UpdateOperator(2 * ch);
  UpdateOperator(2 * ch + 1);
}

uint32_t Opl2Chip::PhaseStep(int op, int32_t vibrato_factor) const {
  const uint32_t block_fnum = BlockFnum(op / 2);
  const uint32_t block = block_fnum >> 10;
  // The F-number as a 12-bit value with two fraction bits, so that the vibrato's quarter steps
  // survive the block shift.
  uint32_t fnum = (block_fnum & 0x3FF) << 2;
  fnum += (vibrato_factor * static_cast<int32_t>((block_fnum >> 7) & 7)) >> 1;
  fnum &= 0xFFF;
  const uint32_t multiplier_x2 = opl2::kMultiplierX2[OperatorRegister(0x20, op) & 0x0F];
  return (((fnum << block) >> 2) * multiplier_x2) >> 1;
}

void Opl2Chip::UpdateOperator(int index) {
  Operator& op = operators_[index];
  const uint8_t r20 = OperatorRegister(0x20, index);
  const uint8_t r40 = OperatorRegister(0x40, index);
  const uint8_t r60 = OperatorRegister(0x60, index);
  const uint8_t r80 = OperatorRegister(0x80, index);
  const uint8_t rE0 = OperatorRegister(0xE0, index);
  const uint32_t block_fnum = BlockFnum(index / 2);
  const uint32_t block = block_fnum >> 10;

  const bool waveform_enabled = registers_[0x01] & 0x20;
  op.waveform = tables_->waveforms[waveform_enabled ? (rE0 & 3) : 0].data();

  op.tremolo_mask = (r20 & 0x80) ? 0xFF : 0;
  op.vibrato = r20 & 0x40;
  lanes_.phase_step[index] = PhaseStep(index, op.vibrato ? vibrato_ : 0);

  // Total level in 0.75 dB steps (8 envelope steps), plus the key scale level: 6 dB/octave
  // is the ROM value in 0.75 dB steps; register values 1 and 2 give 3 and 1.5 dB/octave.
  op.level = (r40 & 0x3F) << 3;
  static constexpr std::array<int, 4> kKslShift = {-1, 2, 1, 3};
  const int ksl_shift = kKslShift[r40 >> 6];
  if (ksl_shift >= 0) {
    const int rom = opl2::kKeyScaleRom[(block_fnum >> 6) & 0x0F];
    const int octave_atten = std::max(0, rom - 8 * (8 - static_cast<int>(block)));
    op.level += octave_atten << ksl_shift;
  }

  // Sustain level in 3 dB steps (32 envelope steps); 15 means 31 (93 dB).
  const int sustain = r80 >> 4;
  op.sustain_level = (sustain == 15 ? 31 : sustain) << 5;

  // Key code: block and one F-number bit; key scale rate adds all of it or its top two bits.
  const bool note_select = registers_[0x08] & 0x40;
  const uint32_t key_code = (block << 1) | ((block_fnum >> (note_select ? 8 : 9)) & 1);
  const uint32_t rate_offset = (r20 & 0x10) ? key_code : key_code >> 2;
  auto effective = [&](int rate) -> uint8_t {
    return rate == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(4 * rate + rate_offset, 63));
  };
  op.rate[static_cast<int>(Stage::kAttack)] = effective(r60 >> 4);
  op.rate[static_cast<int>(Stage::kDecay)] = effective(r60 & 0x0F);
  // EG type 1 holds the sustain level; type 0 goes on at the release rate.
  op.rate[static_cast<int>(Stage::kSustain)] = (r20 & 0x20) ? 0 : effective(r80 & 0x0F);
  op.rate[static_cast<int>(Stage::kRelease)] = effective(r80 & 0x0F);
  CheckStageNextSample(index);
  RefreshAttenuation(op);
}

void Opl2Chip::RefreshAttenuation(Operator& op) const {
  if (op.envelope > kEnvelopeQuiet) {
    op.attenuation_x4 = kSilentAttenuationX4;
  } else {
    const uint32_t attenuation =
        std::min<uint32_t>(op.envelope + op.level + (tremolo_ & op.tremolo_mask), kEnvelopeMax);
    op.attenuation_x4 = static_cast<uint16_t>(attenuation << 2);
  }
  op.output = tables_->output.data() + op.attenuation_x4;
}

// The envelope's stage changes once its attenuation reaches the stage's end: full volume ends
// the attack, the sustain level ends the decay (at once, when the attack ends at or below it).
// The chip looks at the start of every sample, with the registers as they are then; as the
// attenuation, stage and sustain level change only when the envelope steps, at a key event or
// at a register write, only the sample after one of these needs to look.
void Opl2Chip::CheckStageNextSample(int op) {
  operators_[op].stage_check = true;
  SetStepBits(op, 0);  // takes the next sample into StepEnvelope
}

void Opl2Chip::SetStepBits(int index, uint8_t bits) {
  Operator& op = operators_[index];
  envelope_due_[op.step_bits] &= ~(1u << index);
  op.step_bits = bits;
  envelope_due_[bits] |= 1u << index;
}

void Opl2Chip::AdvanceStage(int index) {
  Operator& op = operators_[index];
  if (op.stage == Stage::kAttack && op.envelope == 0) op.stage = Stage::kDecay;
  if (op.stage == Stage::kDecay && op.envelope >= op.sustain_level) op.stage = Stage::kSustain;
  SelectEnvelopeRate(index);
}

void Opl2Chip::SelectEnvelopeRate(int index) {
  Operator& op = operators_[index];
  const uint8_t rate = op.rate[static_cast<int>(op.stage)];
  const opl2::EnvelopeRate& r = opl2::GetTables().envelope_rates[rate];
  op.stage_rate = rate;
  op.step_shift = r.counter_shift;
  if (op.stage != Stage::kAttack && op.envelope == kEnvelopeMax) {
    // Silent and only able to rise: nothing changes until the next key on.
    SetStepBits(index, 32);
    op.step_increments = 0;
  } else {
    SetStepBits(index, static_cast<uint8_t>(std::countr_one(r.counter_mask)));
    op.step_increments = r.increments;
  }
}

void Opl2Chip::SetRhythmKeys(uint8_t value) {
  // With rhythm mode off every drum key is released.
  const uint8_t drums = (value & 0x20) ? (value & 0x1F) : 0;
  auto set = [&](int op, bool down) {
    Operator& o = operators_[op];
    o.key_sources = (o.key_sources & ~kKeyRhythm) | (down ? kKeyRhythm : 0);
  };
  set(12, drums & 0x10);  // bass drum: both operators of channel 6
  set(13, drums & 0x10);
  set(14, drums & 0x01);  // hi-hat: channel 7 modulator
  set(15, drums & 0x08);  // snare: channel 7 carrier
  set(16, drums & 0x04);  // tom-tom: channel 8 modulator
  set(17, drums & 0x02);  // cymbal: channel 8 carrier
  keys_changed_ = true;
}

// --- Sample generation -------------------------------------------------------------------

void Opl2Chip::SetMutedChannels(uint16_t mask) {
  muted_channels_ = mask & ((1u << opl2::kChannelCount) - 1);
}

void Opl2Chip::Generate(std::span<int16_t> out) {
  if (muted_channels_ == 0) {
    for (int16_t& sample : out) sample = NextSample();
    return;
  }
  Opl2ChannelSamples channels;
  for (int16_t& sample : out) sample = NextSampleByChannel(channels);
}

void Opl2Chip::Generate(std::span<int16_t> out, std::span<Opl2ChannelSamples> channels) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = NextSampleByChannel(channels[i]);
}

[[gnu::always_inline]] inline uint32_t Opl2Chip::BeginSample() {
  if (keys_changed_) ApplyKeys();
  const uint32_t envelope_counter = ++envelope_counter_;
  if ((samples_generated_ & (kLfoStepSamples - 1)) == 0) {
    CatchUpNoise(samples_generated_);
    UpdateLfos();
  }
  StepOperators(envelope_counter);
  return samples_generated_ & 1;
}

[[gnu::always_inline]] inline int16_t Opl2Chip::EndSample(int32_t channel_sum) {
  if (++samples_generated_ == timer1_overflow_) OnTimer1Overflow();
  return DacRoundTrip(channel_sum);
}

// The mix alone: the channels' outputs go straight into the sum.
[[gnu::always_inline]] inline int16_t Opl2Chip::NextSample() {
  const uint32_t parity = BeginSample();
  const bool rhythm = registers_[0xBD] & 0x20;
  const int melodic_channels = rhythm ? kRhythmFirstChannel : opl2::kChannelCount;
  int32_t sum = 0;
  for (int ch = 0; ch < melodic_channels; ++ch) sum += MelodicChannel(ch, parity);
  if (rhythm) {
    const std::array<int32_t, 3> drums = RhythmChannels(parity);
    sum += drums[0] + drums[1] + drums[2];
  }
  return EndSample(sum);
}

// Each channel's output kept, and the sum of those not muted: the same integers in the same
// sum as NextSample's (an integer sum in any order is the same), so with none muted the mix is
// the same bit for bit.
int16_t Opl2Chip::NextSampleByChannel(Opl2ChannelSamples& channels) {
  const uint32_t parity = BeginSample();
  const bool rhythm = registers_[0xBD] & 0x20;
  const int melodic_channels = rhythm ? kRhythmFirstChannel : opl2::kChannelCount;
  // Every output fits 16 bits (see Opl2ChannelSamples).
  for (int ch = 0; ch < melodic_channels; ++ch) {
    channels[ch] = static_cast<int16_t>(MelodicChannel(ch, parity));
  }
  if (rhythm) {
    const std::array<int32_t, 3> drums = RhythmChannels(parity);
    for (int i = 0; i < 3; ++i) channels[kRhythmFirstChannel + i] = static_cast<int16_t>(drums[i]);
  }
  int32_t sum = 0;
  for (int ch = 0; ch < opl2::kChannelCount; ++ch) {
    if (((muted_channels_ >> ch) & 1) == 0) sum += channels[ch];
  }
  return EndSample(sum);
}

void Opl2Chip::ApplyKeys() {
  keys_changed_ = false;
  for (int index = 0; index < 18; ++index) {
    Operator& op = operators_[index];
    const bool down = op.key_sources != 0;
    if (op.key_sources & kKeyCsm) {
      op.key_sources &= ~kKeyCsm;  // the CSM key lasts one sample: look again at the next
      keys_changed_ = true;
    }
    if (down == op.key_down) continue;
    op.key_down = down;
    if (down) {
      // Key on: the phase restarts and the attack begins; the two fastest attack rates
      // reach full volume at once.
      op.stage = Stage::kAttack;
      lanes_.phase[index] = 0;
      if (op.rate[static_cast<int>(Stage::kAttack)] >= 62) {
        op.envelope = 0;
        RefreshAttenuation(op);
      }
    } else {
      op.stage = Stage::kRelease;
    }
    CheckStageNextSample(index);
  }
}

// Brings the noise generator to its state after `samples` samples, each of which steps it once
// at its start.
void Opl2Chip::CatchUpNoise(uint64_t samples) {
  for (; noise_samples_ + opl2::kNoiseJump <= samples; noise_samples_ += opl2::kNoiseJump) {
    noise_ = tables_->JumpNoise(noise_);
  }
  for (; noise_samples_ < samples; ++noise_samples_) noise_ = opl2::StepNoise(noise_);
}

// The tremolo and vibrato of the sample about to be made, samples_generated_, with the depths
// of register BD as they are now.
void Opl2Chip::UpdateLfos() {
  const uint32_t tremolo_step = static_cast<uint32_t>(samples_generated_ % kTremoloPeriod);
  // Triangle: up for 105 x 64 samples, then down; depth 1 keeps two more bits.
  const uint32_t triangle =
      tremolo_step < kTremoloPeriod / 2 ? tremolo_step : kTremoloPeriod + 63 - tremolo_step;
  const uint32_t tremolo = triangle >> ((registers_[0xBD] & 0x80) ? 7 : 9);
  if (tremolo != tremolo_) {
    tremolo_ = tremolo;
    for (Operator& op : operators_) {
      if (op.tremolo_mask) RefreshAttenuation(op);
    }
  }

  const int32_t vibrato =
      kVibratoFactor[(samples_generated_ >> 10) & 7] >> ((registers_[0xBD] & 0x40) ? 0 : 1);
  if (vibrato != vibrato_) {
    vibrato_ = vibrato;
    for (int op = 0; op < 18; ++op) {
      if (operators_[op].vibrato) lanes_.phase_step[op] = PhaseStep(op, vibrato_);
    }
  }
}

// Hot path: every operator's phase, and the envelopes whose rate steps on this sample: those
// whose step_bits low bits of the counter are all 0. Each operator's envelope depends on nothing
// but its own state, so all of them can step before any output is worked out.
[[gnu::always_inline]] inline void Opl2Chip::StepOperators(uint32_t envelope_counter) {
  for (int lane = 0; lane < kLanes; ++lane) lanes_.phase[lane] += lanes_.phase_step[lane];
  const int trailing_zeros = std::countr_zero(envelope_counter);  // 32 for 0
  uint32_t due = 0;
  for (int bits = 0; bits <= trailing_zeros; ++bits) due |= envelope_due_[bits];
  while (due != 0) {
    StepEnvelope(std::countr_zero(due), envelope_counter);
    due &= due - 1;
  }
}

void Opl2Chip::StepEnvelope(int index, uint32_t envelope_counter) {
  Operator& op = operators_[index];
  if (op.stage_check) {
    op.stage_check = false;
    AdvanceStage(index);
    if (std::countr_zero(envelope_counter) < op.step_bits) return;
  }
  const uint32_t step = (envelope_counter >> op.step_shift) & 7;
  const int increment = (op.step_increments >> (4 * step)) & 0x0F;
  if (increment == 0) return;
  if (op.stage == Stage::kAttack) {
    // The attack closes a sixteenth of the remaining distance per unit of increment.
    // Rates 62 and 63 do not move here: they take effect only at key on.
    if (op.stage_rate >= 62) return;
    op.envelope += (~static_cast<int32_t>(op.envelope) * increment) >> 4;
    if (op.envelope == 0) CheckStageNextSample(index);
  } else {
    op.envelope = std::min<int>(op.envelope + increment, kEnvelopeMax);
    if ((op.stage == Stage::kDecay && op.envelope >= op.sustain_level) ||
        op.envelope == kEnvelopeMax) {
      CheckStageNextSample(index);
    }
  }
  RefreshAttenuation(op);
}

// The waveform's log-sine attenuation plus the operator's, through the exponent, signed.
[[gnu::always_inline]] inline int32_t Opl2Chip::OperatorOutput(const Operator& op, uint32_t phase) {
  return op.output[op.waveform[phase & (opl2::kWaveformLength - 1)]];
}

// Hot path: once per melodic channel and sample, after StepOperators.
[[gnu::always_inline]] inline int32_t Opl2Chip::MelodicChannel(int ch, uint32_t parity) {
  Channel& c = channels_[ch];
  const Operator& modulator = operators_[2 * ch];
  const Operator& carrier = operators_[2 * ch + 1];
  const uint32_t modulator_phase = lanes_.phase[2 * ch] >> 10;
  const uint32_t carrier_phase = lanes_.phase[2 * ch + 1] >> 10;

  const int32_t previous = c.modulator_out[parity ^ 1];
  const int32_t self_mod =
      ((previous + c.modulator_out[parity]) >> c.feedback_shift) & c.feedback_mask;
  c.modulator_out[parity] = OperatorOutput(modulator, modulator_phase + self_mod);
  // The OPL2 uses the modulator's output of the previous sample, both to modulate the
  // carrier (connection 0) and in the sum (connection 1). Each output is at most 4 x 2042 in
  // magnitude, so the sum of two halves needs no clamp.
  const int32_t previous_mod = previous >> 1;
  if (c.additive) return previous_mod + (OperatorOutput(carrier, carrier_phase) >> 1);
  return OperatorOutput(carrier, carrier_phase + previous_mod) >> 1;
}

std::array<int32_t, 3> Opl2Chip::RhythmChannels(uint32_t parity) {
  // The hi-hat, snare and cymbal phases come from bits of the hi-hat (channel 7 modulator) and
  // cymbal (channel 8 carrier) phase generators.
  const uint32_t hihat_phase = lanes_.phase[14] >> 10;
  const uint32_t cymbal_phase = lanes_.phase[17] >> 10;
  const uint32_t phase_bit = (((hihat_phase >> 2) ^ (hihat_phase >> 7)) | (hihat_phase >> 3) |
                              ((cymbal_phase >> 5) ^ (cymbal_phase >> 3))) &
                             1;
  CatchUpNoise(samples_generated_ + 1);
  const uint32_t noise_bit = (noise_ >> 23) & 1;

  // Bass drum (channel 6): a normal two-operator voice, except that connection 1 drops the
  // modulator from the output, and the modulation is this sample's.
  Channel& bd = channels_[6];
  const int32_t self_mod =
      ((bd.modulator_out[0] + bd.modulator_out[1]) >> bd.feedback_shift) & bd.feedback_mask;
  const int32_t bd_mod_out = OperatorOutput(operators_[12], (lanes_.phase[12] >> 10) + self_mod);
  bd.modulator_out[parity] = bd_mod_out;
  const int32_t carrier_mod = bd.additive ? 0 : bd_mod_out >> 1;
  const int32_t bass_drum =
      2 * (OperatorOutput(operators_[13], (lanes_.phase[13] >> 10) + carrier_mod) >> 1);
  // Channels 7 and 8 keep their last melodic modulator output, which shifts through their
  // feedback history.
  for (int ch = 7; ch < 9; ++ch) {
    channels_[ch].modulator_out[parity] = channels_[ch].modulator_out[parity ^ 1];
  }

  // Hi-hat (channel 7 modulator) and snare (channel 7 carrier). As in a melodic channel, two
  // halved outputs need no clamp.
  const uint32_t hihat = (phase_bit << 9) | (0xD0 >> (2 * (noise_bit ^ phase_bit)));
  const uint32_t snare = (0x100u << ((hihat_phase >> 8) & 1)) ^ (noise_bit << 8);
  const int32_t hihat_snare = 2 * ((OperatorOutput(operators_[14], hihat) >> 1) +
                                   (OperatorOutput(operators_[15], snare) >> 1));

  // Tom-tom (channel 8 modulator, its own phase, no feedback) and cymbal (channel 8 carrier).
  const uint32_t cymbal = 0x100 | (phase_bit << 9);
  const int32_t tom_cymbal = 2 * ((OperatorOutput(operators_[16], lanes_.phase[16] >> 10) >> 1) +
                                  (OperatorOutput(operators_[17], cymbal) >> 1));
  return {bass_drum, hihat_snare, tom_cymbal};
}

void Opl2Chip::OnTimer1Overflow() {
  // CSM: every operator is keyed on for the next sample (its flag is the timers' own business).
  if (registers_[0x08] & 0x80) {
    for (Operator& op : operators_) op.key_sources |= kKeyCsm;
    keys_changed_ = true;
  }
  timer1_overflow_ = timers_.Timer1OverflowAfter(samples_generated_);
}

}  // namespace platform
