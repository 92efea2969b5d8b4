// Documented YM3812 behaviour, one property at a time, where the peer comparison would only
// say "some sample differs".
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "platform/opl2/opl2_chip.h"
#include "platform/opl2/opl2_tables.h"
#include "tests/platform/opl2/test_voice.h"

namespace {

using opl2_test::Generate;
using opl2_test::KeyOn;
using opl2_test::MaxAbs;
using opl2_test::Voice;
using opl2_test::WriteVoice;
using platform::Opl2Chip;

double Db(double ratio) {
  return 20 * std::log10(ratio);
}

TEST(Opl2Tables, LogSineAndExponentSpanTheirDocumentedRanges) {
  const auto& t = platform::opl2::GetTables();
  // Log-sine: 2137 (the quietest, next to a zero crossing) down to 0 at the crest, falling.
  EXPECT_EQ(t.log_sine.front(), 2137);
  EXPECT_EQ(t.log_sine.back(), 0);
  for (int i = 1; i < 256; ++i) EXPECT_LE(t.log_sine[i], t.log_sine[i - 1]) << i;
  // Exponent: 2042 down to 1024 (kept times 4), so that 256 more attenuation halves exactly.
  EXPECT_EQ(t.exponent_x4.front(), 4 * 2042);
  EXPECT_EQ(t.exponent_x4.back(), 4 * 1024);
  for (int i = 1; i < 256; ++i) EXPECT_LE(t.exponent_x4[i], t.exponent_x4[i - 1]) << i;
  // Mid-table anchors: 2^(127/256) and -log2(sin(64.5 pi / 512)) x 256.
  EXPECT_EQ(t.exponent_x4[128], 4 * 1444);
  EXPECT_EQ(t.log_sine[64], 0x160);
}

TEST(Opl2Tables, EnvelopeRatesDoubleEveryFourSteps) {
  const auto& rates = platform::opl2::GetTables().envelope_rates;
  auto steps_per_8192_samples = [&](int rate) {
    int total = 0;
    for (uint32_t counter = 1; counter <= 8192; ++counter) {
      const auto& r = rates[rate];
      if ((counter & r.counter_mask) == 0) {
        total += (r.increments >> (4 * ((counter >> r.counter_shift) & 7))) & 0xF;
      }
    }
    return total;
  };
  EXPECT_EQ(steps_per_8192_samples(0), 0);
  EXPECT_EQ(steps_per_8192_samples(1), 0);
  for (int rate = 8; rate + 4 < 60; ++rate) {
    EXPECT_EQ(steps_per_8192_samples(rate + 4), 2 * steps_per_8192_samples(rate)) << rate;
  }
  EXPECT_EQ(steps_per_8192_samples(60), 8 * 8192);
  EXPECT_EQ(steps_per_8192_samples(63), 8 * 8192);
}

struct PitchCase {
  uint16_t fnum;
  int block;
  int multiplier;
  double factor;  // the multiplier the chip applies: 1/2 for 0, 10 for 11, 12 for 13, ...
};

class Opl2Pitch : public testing::TestWithParam<PitchCase> {};

TEST_P(Opl2Pitch, FollowsFnumBlockAndMultiplier) {
  const PitchCase& p = GetParam();
  Opl2Chip chip;
  const Voice voice{.fnum = p.fnum, .block = p.block, .multiplier = p.multiplier};
  WriteVoice(chip, 4, voice);
  KeyOn(chip, 4, voice);
  const double expected = p.fnum * std::exp2(p.block) * p.factor * (3'579'545.0 / 72) / (1 << 20);
  EXPECT_NEAR(opl2_test::MeasuredFrequency(Generate(chip, 50'000)), expected, expected * 0.002);
}

INSTANTIATE_TEST_SUITE_P(Cases, Opl2Pitch,
                         testing::Values(PitchCase{0x200, 4, 1, 1}, PitchCase{0x2AE, 3, 1, 1},
                                         PitchCase{0x16C, 4, 0, 0.5}, PitchCase{0x200, 0, 2, 2},
                                         PitchCase{0x158, 2, 7, 7}, PitchCase{0x100, 2, 11, 10},
                                         PitchCase{0x100, 2, 13, 12}, PitchCase{0x100, 1, 15, 15},
                                         PitchCase{0x3FF, 6, 1, 1}),
                         [](const auto& info) {
                           const PitchCase& p = info.param;
                           return "fnum" + std::to_string(p.fnum) + "_block" +
                                  std::to_string(p.block) + "_mult" + std::to_string(p.multiplier);
                         });

TEST(Opl2Pitch, KeyOnRestartsThePhase) {
  // Two key-ons of the same note, whatever came before, give the same samples.
  Opl2Chip chip;
  const Voice voice{.fnum = 0x2AE, .block = 4};
  WriteVoice(chip, 0, voice);
  KeyOn(chip, 0, voice);
  Generate(chip, 777);
  chip.WriteRegister(0xB0, 0x00);
  Generate(chip, 1);
  KeyOn(chip, 0, voice);
  const auto second = Generate(chip, 200);
  Opl2Chip fresh;
  WriteVoice(fresh, 0, voice);
  Generate(fresh, 778);  // the same envelope counter position
  KeyOn(fresh, 0, voice);
  EXPECT_EQ(Generate(fresh, 200), second);
}

struct KslCase {
  int field;  // register 0x40 bits 6-7
  double db_per_octave;
};

class Opl2KeyScaleLevel : public testing::TestWithParam<KslCase> {};

TEST_P(Opl2KeyScaleLevel, AttenuatesPerOctaveAboveTheLowestOctave) {
  // F-number 0x3C0 (top bits 15) reaches the ROM's full value: no attenuation in block 0,
  // one octave's worth in block 1, two in block 2.
  const KslCase& k = GetParam();
  std::vector<double> peaks;
  for (int block = 0; block < 3; ++block) {
    Opl2Chip chip;
    const Voice voice{.fnum = 0x3C0, .block = block, .ksl = k.field};
    WriteVoice(chip, 2, voice);
    KeyOn(chip, 2, voice);
    peaks.push_back(MaxAbs(Generate(chip, 20'000)));
  }
  EXPECT_NEAR(peaks[0], 4080, 8);
  EXPECT_NEAR(Db(peaks[0] / peaks[1]), k.db_per_octave, 0.1);
  EXPECT_NEAR(Db(peaks[1] / peaks[2]), k.db_per_octave, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Fields, Opl2KeyScaleLevel,
                         testing::Values(KslCase{0, 0}, KslCase{1, 3.01}, KslCase{2, 1.5},
                                         KslCase{3, 6.02}),
                         [](const auto& info) { return "ksl" + std::to_string(info.param.field); });

struct WaveShape {
  double negative;  // fraction of samples below zero
  double quiet;     // fraction of samples with magnitude <= 12 (the "silent" parts)
};

WaveShape ShapeOf(int waveform, bool select_enabled) {
  Opl2Chip chip;
  if (select_enabled) chip.WriteRegister(0x01, 0x20);
  const Voice voice{.fnum = 0x200, .block = 2, .waveform = waveform};
  WriteVoice(chip, 0, voice);
  KeyOn(chip, 0, voice);
  const auto samples = Generate(chip, 24'000);  // 95 periods
  WaveShape shape{0, 0};
  for (const int16_t s : samples) {
    shape.negative += s < 0;
    shape.quiet += std::abs(int{s}) <= 12;
  }
  shape.negative /= samples.size();
  shape.quiet /= samples.size();
  return shape;
}

TEST(Opl2Waveforms, FourShapesWithWaveSelectOn) {
  struct Case {
    int waveform;
    double negative, quiet;
  };
  for (const Case& c :
       {Case{0, 0.5, 0.0}, Case{1, 0.0, 0.5}, Case{2, 0.0, 0.0}, Case{3, 0.0, 0.5}}) {
    const WaveShape shape = ShapeOf(c.waveform, true);
    EXPECT_NEAR(shape.negative, c.negative, 0.02) << "waveform " << c.waveform;
    EXPECT_NEAR(shape.quiet, c.quiet, 0.02) << "waveform " << c.waveform;
  }
}

TEST(Opl2Waveforms, EverythingIsASineWithWaveSelectOff) {
  for (int waveform = 0; waveform < 4; ++waveform) {
    const WaveShape shape = ShapeOf(waveform, false);
    EXPECT_NEAR(shape.negative, 0.5, 0.02) << "waveform " << waveform;
    EXPECT_NEAR(shape.quiet, 0.0, 0.02) << "waveform " << waveform;
  }
}

TEST(Opl2Waveforms, KeptValueTakesEffectWhenWaveSelectIsEnabled) {
  Opl2Chip chip;
  const Voice voice{.fnum = 0x200, .block = 2, .waveform = 2};  // absolute sine
  WriteVoice(chip, 0, voice);                                   // written while select is off
  KeyOn(chip, 0, voice);
  const auto before = Generate(chip, 4'000);
  chip.WriteRegister(0x01, 0x20);
  const auto after = Generate(chip, 4'000);
  EXPECT_LT(*std::min_element(before.begin(), before.end()), -4000);
  EXPECT_GE(*std::min_element(after.begin(), after.end()), 0);
  chip.WriteRegister(0x01, 0x00);
  const auto again = Generate(chip, 4'000);
  EXPECT_LT(*std::min_element(again.begin(), again.end()), -4000);
}

TEST(Opl2Waveforms, SilentHalfIsTheQuietestLogSineNotZero) {
  // The half sine's "off" half is the log-sine's largest attenuation: +12 at full volume.
  Opl2Chip chip;
  chip.WriteRegister(0x01, 0x20);
  const Voice voice{.fnum = 0x100, .block = 1, .waveform = 1};
  WriteVoice(chip, 0, voice);
  KeyOn(chip, 0, voice);
  Generate(chip, 100);  // attack rate 60 still ramps for a few samples
  const auto samples = Generate(chip, 3'000);
  int smallest = 99999;
  for (const int16_t s : samples) smallest = std::min<int>(smallest, s);
  EXPECT_EQ(smallest, 12);
}

struct TimerCase {
  uint8_t preset_register;
  uint8_t preset;
  uint8_t control;       // register 4 value that starts it
  size_t samples;        // to the first overflow
  uint8_t status_after;  // status at that point
};

class Opl2Timers : public testing::TestWithParam<TimerCase> {};

TEST_P(Opl2Timers, OverflowRaisesItsFlagAndIrq) {
  const TimerCase& c = GetParam();
  Opl2Chip chip;
  EXPECT_EQ(chip.ReadStatus() & 0xE0, 0x00);
  chip.WriteRegister(c.preset_register, c.preset);
  chip.WriteRegister(0x04, c.control);
  Generate(chip, c.samples - 1);
  EXPECT_EQ(chip.ReadStatus() & 0xE0, 0x00);
  Generate(chip, 1);
  EXPECT_EQ(chip.ReadStatus() & 0xE0, c.status_after);
  // Reset: flags clear, the timer runs on (the write's other bits are ignored) and fires again.
  chip.WriteRegister(0x04, 0x80);
  EXPECT_EQ(chip.ReadStatus() & 0xE0, 0x00);
  Generate(chip, c.samples);
  EXPECT_EQ(chip.ReadStatus() & 0xE0, c.status_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Opl2Timers,
    testing::Values(TimerCase{0x02, 0xFF, 0x21, 4, 0xC0},     // timer 1: 80 us steps
                    TimerCase{0x02, 0x00, 0x01, 1024, 0xC0},  // 256 steps
                    TimerCase{0x03, 0xFF, 0x42, 16, 0xA0},    // timer 2: 320 us steps
                    TimerCase{0x03, 0xF0, 0x02, 256, 0xA0}),  // 16 steps
    [](const auto& info) {
      return "timer" + std::to_string(info.param.preset_register - 1) + "_preset" +
             std::to_string(info.param.preset);
    });

TEST(Opl2Timers, MaskedTimerRaisesNoFlagAndStoppedTimerNone) {
  Opl2Chip chip;
  chip.WriteRegister(0x02, 0xFF);
  chip.WriteRegister(0x04, 0x41);  // timer 1 started but masked
  Generate(chip, 100);
  EXPECT_EQ(chip.ReadStatus() & 0xE0, 0x00);
  chip.WriteRegister(0x04, 0x00);  // stopped
  Generate(chip, 100);
  EXPECT_EQ(chip.ReadStatus() & 0xE0, 0x00);
  EXPECT_EQ(chip.ReadStatus() & 0x1F, 0x06);  // the YM3812's fixed low bits
}

TEST(Opl2Timers, DetectionSequenceSeesTheChip) {
  // What a driver does to find the chip: stop and mask, reset, start timer 1 at 0xFF, wait
  // more than 80 us, read 0xC0 in the top bits.
  Opl2Chip chip;
  chip.WriteRegister(0x04, 0x60);
  chip.WriteRegister(0x04, 0x80);
  const uint8_t first = chip.ReadStatus();
  chip.WriteRegister(0x02, 0xFF);
  chip.WriteRegister(0x04, 0x21);
  Generate(chip, 5);  // 100 us
  const uint8_t second = chip.ReadStatus();
  EXPECT_EQ(first & 0xE0, 0x00);
  EXPECT_EQ(second & 0xE0, 0xC0);
}

// Samples until a decaying note falls below a level: a faster envelope rate gets there sooner.
size_t DecayTime(uint16_t fnum, bool note_select) {
  Opl2Chip chip;
  if (note_select) chip.WriteRegister(0x08, 0x40);
  const Voice voice{.fnum = fnum, .block = 1, .decay = 5, .sustain_level = 15, .ksr = true};
  WriteVoice(chip, 3, voice);
  KeyOn(chip, 3, voice);
  for (size_t blocks = 1; blocks < 1000; ++blocks) {
    if (MaxAbs(Generate(chip, 256)) < 500) return blocks;
  }
  return 0;
}

TEST(Opl2NoteSelect, PicksTheFnumBitOfTheKeyCode) {
  // Key code = 2 x block + F-number bit 9 (note select 0) or bit 8 (1); with key scale rate
  // on, one more key code is one more envelope rate step (a faster decay).
  const size_t bit8_ns0 = DecayTime(0x1F0, false);
  const size_t bit8_ns1 = DecayTime(0x1F0, true);
  const size_t bit9_ns0 = DecayTime(0x210, false);
  const size_t bit9_ns1 = DecayTime(0x210, true);
  ASSERT_GT(bit8_ns0, 0u);
  EXPECT_GT(bit8_ns0, bit8_ns1 + 4);  // bit 8 counts only with note select
  EXPECT_LT(bit9_ns0 + 4, bit9_ns1);  // bit 9 counts only without
  // The same key code decays alike (to a block of 256 samples: the notes differ in pitch).
  EXPECT_NEAR(static_cast<double>(bit8_ns0), static_cast<double>(bit9_ns1), 1);
  EXPECT_NEAR(static_cast<double>(bit8_ns1), static_cast<double>(bit9_ns0), 1);
}

// Channels 6-8 with sounding voices but their own keys off.
void WriteDrumVoices(Opl2Chip& chip) {
  for (int ch = 6; ch < 9; ++ch) {
    const int m = opl2_test::ModulatorOffset(ch);
    for (int op : {m, m + 3}) {
      chip.WriteRegister(0x20 + op, 0x21);
      chip.WriteRegister(0x40 + op, 0x00);
      chip.WriteRegister(0x60 + op, 0xF0);
      chip.WriteRegister(0x80 + op, 0x0F);
    }
    chip.WriteRegister(0xA0 + ch, 0x40);
    chip.WriteRegister(0xB0 + ch, 0x09);
    chip.WriteRegister(0xC0 + ch, 0x01);
  }
}

TEST(Opl2Rhythm, EachDrumBitSoundsOnlyInRhythmMode) {
  for (int drum = 0; drum < 5; ++drum) {
    Opl2Chip chip;
    WriteDrumVoices(chip);
    chip.WriteRegister(0xBD, 1 << drum);  // rhythm mode off: nothing
    EXPECT_EQ(MaxAbs(Generate(chip, 2'000)), 0) << "drum bit " << drum;
    chip.WriteRegister(0xBD, 0x20);  // rhythm mode, no drum
    EXPECT_EQ(MaxAbs(Generate(chip, 2'000)), 0) << "drum bit " << drum;
    chip.WriteRegister(0xBD, 0x20 | (1 << drum));
    EXPECT_GT(MaxAbs(Generate(chip, 2'000)), 1'000) << "drum bit " << drum;
    chip.WriteRegister(0xBD, 1 << drum);  // leaving rhythm mode releases the drum
    Generate(chip, 4'000);
    EXPECT_EQ(MaxAbs(Generate(chip, 100)), 0) << "drum bit " << drum;
  }
}

TEST(Opl2Rhythm, BassDrumCountsDouble) {
  // With a silent modulator the bass drum is channel 6's carrier, at twice its melodic level.
  auto render = [](bool rhythm) {
    Opl2Chip chip;
    const Voice voice{.fnum = 0x200, .block = 3};
    WriteVoice(chip, 6, voice);
    if (rhythm) {
      chip.WriteRegister(0xBD, 0x30);
    } else {
      KeyOn(chip, 6, voice);
    }
    return Generate(chip, 2'000);
  };
  const auto melodic = render(false);
  const auto drum = render(true);
  // -4084 and -8168 through the DAC.
  EXPECT_EQ(MaxAbs(melodic), 4088);
  EXPECT_EQ(MaxAbs(drum), 8176);
}

TEST(Opl2Rhythm, NoiseRunsOnOutsideRhythmMode) {
  // The noise generator steps on every sample from power-on, heard or not: a hi-hat and snare
  // keyed at the same sample sound the same whether rhythm mode came on at once or only just
  // before, after a stretch that is no whole number of the chip's internal steps.
  auto render = [](size_t melodic_samples) {
    Opl2Chip chip;
    WriteDrumVoices(chip);
    chip.WriteRegister(0xBD, melodic_samples == 0 ? 0x20 : 0x00);
    Generate(chip, melodic_samples);
    chip.WriteRegister(0xBD, 0x20);
    Generate(chip, 100'003 - melodic_samples);
    chip.WriteRegister(0xBD, 0x29);
    return Generate(chip, 2'000);
  };
  const auto drums = render(0);
  EXPECT_GT(MaxAbs(drums), 1'000);
  EXPECT_EQ(render(99'997), drums);
  EXPECT_EQ(render(100'003), drums);
}

TEST(Opl2Csm, Timer1OverflowKeysEveryChannelOnce) {
  Opl2Chip chip;
  // A slow release: the one-sample key is heard as a note dying away.
  const Voice voice{.fnum = 0x200, .block = 4, .release = 3};
  for (int ch = 0; ch < 9; ++ch) WriteVoice(chip, ch, voice);
  chip.WriteRegister(0x08, 0x80);  // CSM
  chip.WriteRegister(0x02, 0x00);  // overflow after 1,024 samples
  chip.WriteRegister(0x04, 0x01);
  EXPECT_EQ(MaxAbs(Generate(chip, 1'024)), 0);        // nothing keyed yet
  EXPECT_GT(MaxAbs(Generate(chip, 200)), 9 * 3'000);  // all nine channels sound together
  // Without CSM the overflow keys nothing.
  Opl2Chip plain;
  for (int ch = 0; ch < 9; ++ch) WriteVoice(plain, ch, voice);
  plain.WriteRegister(0x02, 0x00);
  plain.WriteRegister(0x04, 0x01);
  EXPECT_EQ(MaxAbs(Generate(plain, 1'224)), 0);
}

TEST(Opl2Dac, KeepsTenBitsOfMantissaAndClampsTheSum) {
  // Nine loud channels, both operators to the output: the sum passes 16 bits.
  Opl2Chip chip;
  for (int ch = 0; ch < 9; ++ch) {
    const int m = opl2_test::ModulatorOffset(ch);
    for (int op : {m, m + 3}) {
      chip.WriteRegister(0x20 + op, 0x21);
      chip.WriteRegister(0x60 + op, 0xF0);
      chip.WriteRegister(0x80 + op, 0x0F);
    }
    chip.WriteRegister(0xC0 + ch, 0x01);
    chip.WriteRegister(0xA0 + ch, 0x00);
    chip.WriteRegister(0xB0 + ch, 0x31);
  }
  const auto samples = Generate(chip, 10'000);
  int top = 0, bottom = 0;
  for (const int16_t s : samples) {
    top = std::max<int>(top, s);
    bottom = std::min<int>(bottom, s);
    if (s == 32767) continue;  // clamped before the DAC
    const int width = std::bit_width(static_cast<unsigned>(s < 0 ? ~s : s));
    const int dropped = std::max(width - 9, 0);
    EXPECT_EQ(s & ((1 << dropped) - 1), 0) << s << " keeps more than 10 bits";
  }
  EXPECT_EQ(top, 32767);
  EXPECT_EQ(bottom, -32768);
}

TEST(Opl2Chip, BlockSizeDoesNotChangeTheSamples) {
  // The front end asks for small blocks; the music must not depend on their size.
  auto render = [](size_t block) {
    Opl2Chip chip;
    const Voice voice{.fnum = 0x2AE, .block = 4, .decay = 3, .sustain_level = 6};
    WriteVoice(chip, 1, voice);
    chip.WriteRegister(0xBD, 0xC0);
    chip.WriteRegister(0x21 + 3, 0xE1);  // carrier tremolo and vibrato
    KeyOn(chip, 1, voice);
    std::vector<int16_t> all;
    while (all.size() < 30'000) {
      const auto part = Generate(chip, block);
      all.insert(all.end(), part.begin(), part.end());
    }
    all.resize(30'000);
    return all;
  };
  const auto whole = render(30'000);
  EXPECT_EQ(render(64), whole);
  EXPECT_EQ(render(1), whole);
}

TEST(Opl2Chip, TremoloDepthChangesFromTheNextSample) {
  // The tremolo is a function of the sample count and the depth bit: a chip whose depth is
  // switched at some sample plays from there on what a chip with that depth from the start
  // plays, to the sample.
  auto render = [](uint8_t first_depth, size_t switch_at) {
    Opl2Chip chip;
    const Voice voice{.fnum = 0x2AE, .block = 4};
    WriteVoice(chip, 1, voice);
    chip.WriteRegister(0x21 + 3, 0xA1);  // carrier tremolo
    chip.WriteRegister(0xBD, first_depth);
    KeyOn(chip, 1, voice);
    auto all = Generate(chip, switch_at);
    chip.WriteRegister(0xBD, 0x80);
    const auto rest = Generate(chip, 3'000 - switch_at);
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  const auto deep = render(0x80, 1'000);
  for (const size_t switch_at : {1'000, 1'001, 1'063}) {
    const auto switched = render(0x00, switch_at);
    EXPECT_NE(switched, deep);
    EXPECT_TRUE(std::equal(switched.begin() + switch_at, switched.end(), deep.begin() + switch_at))
        << "switched at " << switch_at;
  }
}

TEST(Opl2Chip, ResetReturnsToPowerOn) {
  Opl2Chip chip;
  const Voice voice{.fnum = 0x2AE, .block = 4};
  WriteVoice(chip, 0, voice);
  KeyOn(chip, 0, voice);
  chip.WriteRegister(0x02, 0xFF);
  chip.WriteRegister(0x04, 0x01);
  Generate(chip, 1'000);
  chip.Reset();
  EXPECT_EQ(chip.ReadStatus(), 0x06);
  EXPECT_EQ(chip.Register(0xB0), 0);
  EXPECT_EQ(MaxAbs(Generate(chip, 1'000)), 0);
  EXPECT_EQ(chip.ReadStatus(), 0x06);
}

}  // namespace
