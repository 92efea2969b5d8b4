// VideoRecording, the window's recorder: started and stopped in the middle of a run, the file
// holds exactly the refreshes in between, each as the machine showed it, and the chip's sound of
// that span sample for sample (read back by Debian's ffprobe and ffmpeg).
#include "host/record/video_recording.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/record/opl_recorder.h"
#include "platform/machine.h"
#include "platform/opl2/opl2_timing.h"
#include "platform/vga_timing.h"
#include "tests/platform/pc_helpers.h"
#include "tests/support/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

class VideoRecordingTest : public test_support::ScratchDirTest {
 protected:
  std::string Shell(const std::string& command) {
    const fs::path out = dir_ / ".stdout";
    EXPECT_EQ(std::system((command + " >" + out.string()).c_str()), 0) << command;
    return Read(out);
  }
};

// The picture at a refresh: what the test's program drew, and the DAC it set, then.
struct Shown {
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> dac;
};

// The test's program: mode 0x13, one voice held on whose pitch moves every frame (so every span
// of samples differs), and a new palette and picture each frame.
void PlayAndDraw(platform::Machine& m, int frames) {
  m.BiosSetVideoMode(0x13);
  auto opl = [&](uint8_t reg, uint8_t value) {
    m.Out(0x388, reg);
    m.Out(0x389, value);
  };
  for (auto [reg, value] : {std::pair{0x20, 0x01},
                            {0x40, 0x10},
                            {0x60, 0xF0},
                            {0x80, 0x77},
                            {0x23, 0x01},
                            {0x43, 0x00},
                            {0x63, 0xF0},
                            {0x83, 0x77}}) {
    opl(uint8_t(reg), uint8_t(value));
  }
  for (int frame = 0; frame < frames; ++frame) {
    platform::testing::WaitRetrace(m);
    opl(0xA0, uint8_t(0x40 + 4 * frame));
    opl(0xB0, 0x31);
    // All 64 levels of each channel over the palette, shifted every frame.
    m.Out(0x3C8, 0);
    for (int i = 0; i < 768; ++i) m.Out(0x3C9, uint8_t((i + frame) & 0x3F));
    auto pixels = m.Memory(0xA000, 0, 64'000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / 7 + frame * 3);
  }
}

TEST_F(VideoRecordingTest, HoldsTheRefreshesAndTheSoundBetweenStartAndStop) {
  constexpr uint64_t kStart = 10;  // the toggles, at these refreshes
  constexpr uint64_t kStop = 30;
  constexpr int kFrames = 40;
  const fs::path file = dir_ / "recorded.mkv";
  std::vector<std::string> lines;
  std::vector<Shown> shown(kFrames + 2);
  host::OplRecorder whole;  // the run's whole sound, for the span's samples

  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  platform::Machine m(config);
  {
    host::VideoRecording recording([&] { return file; },
                                   [&](const std::string& line) { lines.push_back(line); });
    m.OnRetraceStart([&](uint64_t refresh) {
      if (refresh == kStart || refresh == kStop) recording.Toggle();
      recording.OnRefresh(m, refresh);
      if (refresh < shown.size()) {
        const auto pixels = m.FrameBuffer();
        shown[refresh] = {{pixels.begin(), pixels.end()}, m.DacSnapshot()};
      }
    });
    m.OnOplWrite([&](uint8_t reg, uint8_t value, platform::EmuTime time) {
      recording.OnOplWrite(reg, value, time);
      whole.Record(reg, value, time);
    });
    m.Run([&] { PlayAndDraw(m, kFrames); });
    recording.Flush();
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "recording to " + file.string());
  EXPECT_EQ(lines[1], "recorded " + file.string());

  const std::string frames =
      Shell("ffmpeg -v error -i " + file.string() + " -map 0:v -f rawvideo -pix_fmt rgb24 " +
            "-vsync passthrough -");
  const size_t frame_bytes = 320 * 200 * 3;
  ASSERT_EQ(frames.size(), (kStop - kStart) * frame_bytes);
  for (uint64_t r = kStart; r < kStop; ++r) {
    std::string expected(frame_bytes, '\0');
    for (size_t i = 0; i < 64'000; ++i) {
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = shown[r].dac[3 * shown[r].pixels[i] + c] & 0x3F;
        expected[3 * i + c] = char((v << 2) | (v >> 4));
      }
    }
    ASSERT_TRUE(frames.compare((r - kStart) * frame_bytes, frame_bytes, expected) == 0)
        << "refresh " << r;
  }
  // The first frame is at time 0 of the file.
  EXPECT_EQ(
      Shell("ffprobe -v error -select_streams v -show_entries stream=start_time -of csv=p=0 " +
            file.string()),
      "0.000000\n");

  const std::string samples = Shell("ffmpeg -v error -i " + file.string() + " -map 0:a -f s16le -");
  const uint64_t from = platform::opl2::SampleAt(platform::VgaTiming::RetraceStart(kStart));
  const uint64_t to = platform::opl2::SampleAt(platform::VgaTiming::RetraceStart(kStop));
  const std::vector<int16_t> all = whole.Render(platform::VgaTiming::RetraceStart(kStop));
  const std::string expected(reinterpret_cast<const char*>(all.data() + from), 2 * (to - from));
  ASSERT_EQ(samples.size(), expected.size());
  EXPECT_TRUE(samples == expected) << "the span's sound differs from the run's";
}

// The chip is played from the run's writes when a recording starts: a second recording in the
// same run, after writes made during the first and between the two, sounds as the run did.
TEST_F(VideoRecordingTest, EachRecordingOfARunHoldsItsSpansSound) {
  constexpr uint64_t kToggles[] = {4, 9, 17, 33};
  const std::vector<fs::path> files = {dir_ / "first.mkv", dir_ / "second.mkv"};
  size_t next = 0;
  host::OplRecorder whole;
  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  platform::Machine m(config);
  {
    host::VideoRecording recording([&] { return files[next++]; }, [](const std::string&) {});
    m.OnRetraceStart([&](uint64_t refresh) {
      if (std::find(std::begin(kToggles), std::end(kToggles), refresh) != std::end(kToggles)) {
        recording.Toggle();
      }
      recording.OnRefresh(m, refresh);
    });
    m.OnOplWrite([&](uint8_t reg, uint8_t value, platform::EmuTime time) {
      recording.OnOplWrite(reg, value, time);
      whole.Record(reg, value, time);
    });
    m.Run([&] { PlayAndDraw(m, 40); });
    recording.Flush();
  }
  const std::vector<int16_t> all = whole.Render(platform::VgaTiming::RetraceStart(kToggles[3]));
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].filename().string());
    const std::string samples =
        Shell("ffmpeg -v error -i " + files[i].string() + " -map 0:a -f s16le -");
    const uint64_t from =
        platform::opl2::SampleAt(platform::VgaTiming::RetraceStart(kToggles[2 * i]));
    const uint64_t to =
        platform::opl2::SampleAt(platform::VgaTiming::RetraceStart(kToggles[2 * i + 1]));
    const std::string expected(reinterpret_cast<const char*>(all.data() + from), 2 * (to - from));
    ASSERT_EQ(samples.size(), expected.size());
    EXPECT_TRUE(samples == expected) << "the span's sound differs from the run's";
  }
}

// A recording that cannot be made is one line naming the file, and the run goes on: the next
// recording is made. TMPDIR plays no part, even when it names no folder.
TEST_F(VideoRecordingTest, AFailedStartIsOneLineAndTheRunGoesOn) {
  std::ofstream(dir_ / "a-file") << "not a folder";
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string kept = old_tmpdir != nullptr ? old_tmpdir : "";
  ::setenv("TMPDIR", (dir_ / "a-file").c_str(), 1);
  const std::vector<fs::path> files = {dir_ / "missing" / "first.mkv", dir_ / "second.mkv"};
  size_t next = 0;
  std::vector<std::string> lines;
  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  platform::Machine m(config);
  int frames = 0;
  {
    host::VideoRecording recording([&] { return files[next++]; },
                                   [&](const std::string& line) { lines.push_back(line); });
    m.OnRetraceStart([&](uint64_t refresh) {
      if (refresh == 3 || refresh == 6 || refresh == 10 || refresh == 15) recording.Toggle();
      recording.OnRefresh(m, refresh);
    });
    m.Run([&] {
      m.BiosSetVideoMode(0x13);
      for (; frames < 20; ++frames) platform::testing::WaitRetrace(m);
    });
    recording.Flush();
  }
  if (old_tmpdir != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       files[0].string() + ": No such file or directory",
                       "recording to " + files[1].string(),
                       "recorded " + files[1].string(),
                   }));
  EXPECT_EQ(Shell("ffprobe -v error -count_frames -select_streams v -show_entries "
                  "stream=nb_read_frames -of csv=p=0 " +
                  files[1].string()),
            "5\n");
}

}  // namespace
