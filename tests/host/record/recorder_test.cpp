// OplRecorder: the run's WAV, and its VGM rendering back to the same music. (Native samples to
// VGM ticks: vgm_recorder_test; emulated time to samples is opl2_timing.h's rule:
// tests/platform/opl2.)
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "formats/opl_render.h"
#include "formats/vgm.h"
#include "formats/wav.h"
#include "host/record/opl_recorder.h"
#include "platform/opl2/opl2_timing.h"
#include "tests/platform/opl2/test_voice.h"

namespace {

using host::OplRecorder;

TEST(OplRecorder, RejectsTimeGoingBackwards) {
  OplRecorder recorder;
  recorder.Record(0x20, 0x01, 1'000'000);
  recorder.Record(0x20, 0x01, 1'000'000);
  EXPECT_THROW(recorder.Record(0x20, 0x01, 900'000), std::invalid_argument);
}

// A run's music: nine channels, notes on and off. Off the grid, the writes fall anywhere
// between 44.1 kHz ticks; on it, every write is made at the start of a tick.
OplRecorder RecordedTune(bool on_tick_grid, uint64_t* end_ns) {
  OplRecorder recorder;
  uint32_t random = 12345;
  auto next = [&](uint32_t range) {
    random = random * 1'103'515'245 + 12'345;
    return (random >> 8) % range;
  };
  uint64_t t = 1'000'000;  // the program starts writing after 1 ms
  auto record = [&](int reg, int value, uint64_t time_ns) {
    if (on_tick_grid) {
      const uint64_t tick = (time_ns * formats::kVgmTickRate + 999'999'999) / 1'000'000'000;
      time_ns = (tick * 1'000'000'000 + formats::kVgmTickRate - 1) / formats::kVgmTickRate;
    }
    recorder.Record(static_cast<uint8_t>(reg), static_cast<uint8_t>(value), time_ns);
  };
  record(0x01, 0x20, t);
  record(0xBD, 0xC0, t);
  for (int ch = 0; ch < 9; ++ch) {
    const int m = opl2_test::ModulatorOffset(ch);
    const int regs[][2] = {{0x20, 0xE1}, {0x40, 0x1A}, {0x60, 0xF4}, {0x80, 0x56}, {0xE0, 0x01},
                           {0x23, 0x21}, {0x43, 0x00}, {0x63, 0xF2}, {0x83, 0x35}, {0xE3, 0x02}};
    for (const auto& r : regs) {
      record(r[0] + m, r[1], t);
      t += 23'000;  // one OplWrite's settling delays
    }
    record(0xC0 + ch, 2 * ch % 14, t);
  }
  for (int note = 0; note < 120; ++note) {
    t += 20'000'000 + next(15'000'000);
    const int ch = static_cast<int>(next(9));
    const int fnum = static_cast<int>(0x150 + next(0x150));
    const int block = static_cast<int>(next(3) + 3);
    record(0xB0 + ch, 0x00, t);
    record(0xA0 + ch, fnum & 0xFF, t + 23'000);
    record(0xB0 + ch, 0x20 | block << 2 | fnum >> 8, t + 46'000);
  }
  *end_ns = t + 500'000'000;
  return recorder;
}

struct RoundTrip {
  size_t writes = 0, moved = 0;  // writes that land one sample later from the VGM
  size_t samples = 0, differing = 0;
  size_t clean_prefix = 0;  // samples before the first moved write, all identical
  double snr_db = 0;
};

RoundTrip VgmRoundTrip(const OplRecorder& recorder, uint64_t end_ns) {
  const std::vector<int16_t> run = recorder.Render(end_ns);
  EXPECT_EQ(run.size(), platform::opl2::SampleAt(end_ns));
  const formats::VgmStream vgm = formats::ParseVgm(recorder.BuildVgmImage(end_ns));
  EXPECT_EQ(vgm.ym3812_clock, 3'579'545u);
  EXPECT_EQ(vgm.writes.size(), recorder.WriteCount());

  RoundTrip r;
  r.writes = vgm.writes.size();
  r.clean_prefix = run.size();
  for (size_t i = 0; i < vgm.writes.size(); ++i) {
    const uint64_t lands = formats::NativeSampleOfTick(vgm.writes[i].tick, vgm.ym3812_clock);
    const uint64_t made = recorder.Writes()[i].sample;
    EXPECT_TRUE(lands == made || lands == made + 1) << "write " << i;
    if (lands != made && r.moved++ == 0) r.clean_prefix = made;
  }
  const std::vector<int16_t> back = formats::RenderVgm(vgm);
  EXPECT_GE(back.size(), run.size());
  EXPECT_LE(back.size(), run.size() + 1);
  r.samples = std::min(run.size(), back.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < r.samples; ++i) {
    const double difference = static_cast<double>(back[i]) - run[i];
    r.differing += difference != 0;
    if (i < r.clean_prefix) {
      EXPECT_EQ(difference, 0) << "sample " << i;
    }
    signal += static_cast<double>(run[i]) * run[i];
    noise += difference * difference;
  }
  r.snr_db = noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
  std::printf(
      "VGM round trip: %zu writes, %zu moved by one sample; %zu of %zu samples differ "
      "(%.2f%%), SNR %.1f dB\n",
      r.writes, r.moved, r.differing, r.samples, 100.0 * r.differing / r.samples, r.snr_db);
  return r;
}

TEST(OplRecorder, VgmOnTheTickGridRendersBackIdentical) {
  uint64_t end_ns = 0;
  const OplRecorder recorder = RecordedTune(true, &end_ns);
  const RoundTrip r = VgmRoundTrip(recorder, end_ns);
  EXPECT_EQ(r.moved, 0u);
  EXPECT_EQ(r.differing, 0u);
}

TEST(OplRecorder, VgmOffTheGridMovesSomeWritesByOneSample) {
  // Where a sample holds no tick (one in nine), its writes land on the next sample; a note
  // keyed one sample late keeps that offset in phase and envelope until it is keyed again,
  // so its samples differ from the run's for as long as it sounds.
  uint64_t end_ns = 0;
  const OplRecorder recorder = RecordedTune(false, &end_ns);
  const RoundTrip r = VgmRoundTrip(recorder, end_ns);
  RecordProperty("moved_writes", std::to_string(r.moved));
  RecordProperty("differing_samples", std::to_string(r.differing));
  EXPECT_GT(r.moved, 0u);
  EXPECT_LT(r.moved, r.writes / 5);
  EXPECT_GT(r.clean_prefix, 0u);
}

struct WavFile {
  SF_INFO info{};
  std::vector<int16_t> samples;
};

WavFile ReadWav(const std::filesystem::path& path) {
  WavFile wav;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
  if (file == nullptr) return wav;
  wav.samples.resize(wav.info.frames);
  sf_read_short(file, wav.samples.data(), wav.info.frames);
  sf_close(file);
  return wav;
}

class OplRecorderFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("opl2_recorder_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(OplRecorderFiles, WavAtTheNativeRateHoldsTheRenderedSamples) {
  uint64_t end_ns = 0;
  const OplRecorder recorder = RecordedTune(false, &end_ns);
  recorder.WriteWav(dir_ / "audio.wav", end_ns);
  const WavFile wav = ReadWav(dir_ / "audio.wav");
  EXPECT_EQ(wav.info.samplerate, 49'716);
  EXPECT_EQ(wav.info.channels, 1);
  EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(wav.samples, recorder.Render(end_ns));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "audio.wav.partial"));
}

TEST_F(OplRecorderFiles, ResampledWavKeepsPitchAndLength) {
  OplRecorder recorder;
  const opl2_test::Voice voice{.fnum = 0x244, .block = 4};  // 440 Hz
  platform::Opl2Chip probe;
  opl2_test::WriteVoice(probe, 0, voice);
  for (int reg = 0x20; reg < 0xF6; ++reg) recorder.Record(reg, probe.Register(reg), 0);
  recorder.Record(0xB0, 0x20 | (voice.block << 2) | (voice.fnum >> 8), 0);
  const uint64_t end_ns = 2'000'000'000;
  const double native_hz = opl2_test::MeasuredFrequency(recorder.Render(end_ns));

  recorder.WriteWav(dir_ / "audio.wav", end_ns, 44'100);
  const WavFile wav = ReadWav(dir_ / "audio.wav");
  EXPECT_EQ(wav.info.samplerate, 44'100);
  EXPECT_NEAR(double(wav.samples.size()), 88'200, 2);
  const double resampled_hz =
      opl2_test::MeasuredFrequency(wav.samples) * 44'100 / formats::kNativeRateHz;
  EXPECT_NEAR(native_hz, 440, 1);
  EXPECT_NEAR(resampled_hz, native_hz, 0.05);
}

TEST_F(OplRecorderFiles, UnwritablePathThrowsAndLeavesNothing) {
  OplRecorder recorder;
  const auto path = dir_ / "missing" / "audio.wav";
  EXPECT_THROW(recorder.WriteWav(path, 1'000'000), formats::AudioError);
  EXPECT_THROW(recorder.WriteVgm(path, 1'000'000), formats::AudioError);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// A span (a tune from its start): the writes before it set the chip up and are heard from its
// first sample, the sound is the run's own from there, and the length is exact at every rate.
TEST(OplRecorder, SpanStartsAtItsStartAndLastsItsLength) {
  OplRecorder recorder;
  const opl2_test::Voice voice{.fnum = 0x244, .block = 4};
  platform::Opl2Chip probe;
  opl2_test::WriteVoice(probe, 0, voice);
  for (int reg = 0x20; reg < 0xF6; ++reg) recorder.Record(reg, probe.Register(reg), 100'000'000);
  const uint64_t start_ns = 500'000'000;
  recorder.Record(0xB0, 0x20 | (voice.block << 2) | (voice.fnum >> 8), start_ns);
  constexpr uint64_t kSecond = 1'000'000'000;

  const std::vector<int16_t> span = recorder.RenderSpan(start_ns, kSecond, 0);
  ASSERT_EQ(span.size(), 49'716u);  // a second by the WAV header's rate
  const std::vector<int16_t> whole = recorder.Render(start_ns + kSecond);
  const uint64_t first = platform::opl2::SampleAt(start_ns);
  ASSERT_LE(whole.size() - first, span.size());
  EXPECT_TRUE(std::equal(whole.begin() + first, whole.end(), span.begin()));
  EXPECT_GT(opl2_test::MaxAbs({span.begin(), span.begin() + 500}), 1'000);

  struct Case {
    uint64_t length_ns;
    uint32_t rate;
    size_t samples;
  };
  for (const Case& c : {Case{kSecond, 44'100, 44'100}, Case{kSecond / 4, 48'000, 12'000},
                        Case{1'500'000'000, 22'050, 33'075}, Case{0, 0, 0}}) {
    EXPECT_EQ(recorder.RenderSpan(start_ns, c.length_ns, c.rate).size(), c.samples) << c.rate;
  }

  const formats::VgmStream vgm = formats::ParseVgm(
      recorder.VgmImageOfSpan(start_ns, kSecond, formats::Gd3Tag{"title", "", "", "", "", "", ""}));
  EXPECT_EQ(vgm.total_ticks, 44'100u);
  ASSERT_FALSE(vgm.writes.empty());
  EXPECT_EQ(vgm.writes.back().tick, 0u);  // the set-up and the key-on on the span's first tick
  EXPECT_EQ(vgm.tag->title, "title");
}

}  // namespace
