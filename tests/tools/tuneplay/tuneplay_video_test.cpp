// tuneplay --video end to end, read back by Debian's ffprobe and ffmpeg: a tune that holds one
// sine-like note on channel 1 shows a steady wave in scope 1 and flat lines in the other eight;
// a picture shows the playing at its own time; each container has the picture's size, 60 frames
// a second for the span, and its sound (the lossless one tuneplay's WAV, sample for sample);
// what cannot be written is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/record/music_picture.h"
#include "tests/player/tune_builder.h"
#include "tests/support/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;
using test_support::ToolRun;

// A sine on the carrier alone: the modulator never attacks, the carrier holds its level.
constexpr player_test::Record kSine = {0x21, 0x01, 0x00, 0x3F, 0xF0, 0x00,
                                       0x00, 0x0F, 0x00, 0x00, 0x00};

player_test::Bytes HeldNoteTune() {
  return player_test::TuneBuilder()
      .Flags(0x02)  // speed 2: a pass of the order list takes 2.56 s
      .Description("one held note")
      .Instrument(1, kSine)
      .Orders({0})
      .Pattern(0, player_test::PatternBuilder().Line(0, {player_test::NoteOn(0, 4, 10, 1)}))
      .Build();
}

class TuneplayVideoTest : public test_support::ScratchDirTest {
 protected:
  ToolRun Run(const std::string& args) {
    return RunCommand(std::string(TUNEPLAY_PATH) + " " + args);
  }
  std::string Tune() { return Write("held.rad", HeldNoteTune()); }

  // ffprobe's key=value lines for one stream ("v:0", "a:0").
  std::map<std::string, std::string> Probe(const std::string& file, const std::string& stream) {
    const ToolRun run = RunCommand("ffprobe -v error -count_frames -select_streams " + stream +
                                   " -show_entries stream -of default=nw=1 " + file);
    std::map<std::string, std::string> fields;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
  }

  // Picture `frame` of the video as 8-bit R, G, B.
  std::string Frame(const std::string& file, int frame) {
    const fs::path raw = dir_ / "frame.rgb";
    const ToolRun run = RunCommand("ffmpeg -v error -y -i " + file + " -vf 'select=eq(n\\," +
                                   std::to_string(frame) +
                                   ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 " + raw.string());
    EXPECT_EQ(run.code, 0) << run.err;
    return Read(raw);
  }
};

// One scope as a test sees it: for each column right of the label, the middle of the rows whose
// colour is not the scope's background, and how many rows those span at most.
struct ScopeShape {
  std::vector<double> middles;
  int tallest = 0;
};

ScopeShape ShapeOf(const std::string& rgb, int channel) {
  const host::PictureRect area = host::MusicPicture::ScopeArea(channel);
  auto pixel = [&](int x, int y) {
    return rgb.substr((size_t(y) * host::kMusicPictureColumns + size_t(x)) * 3, 3);
  };
  const std::string background = pixel(area.x + area.width - 1, area.y);
  ScopeShape shape;
  constexpr int kPastTheLabel = 40;
  for (int x = area.x + kPastTheLabel; x < area.x + area.width; ++x) {
    int top = -1;
    int bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
      if (pixel(x, y) == background) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    if (top < 0) continue;
    shape.middles.push_back((top + bottom) / 2.0);
  }
  // The trace's whole height: its highest and lowest rows over all columns.
  int highest = area.y + area.height;
  int lowest = area.y;
  for (int x = area.x + kPastTheLabel; x < area.x + area.width; ++x) {
    for (int y = area.y; y < area.y + area.height; ++y) {
      if (pixel(x, y) == background) continue;
      highest = std::min(highest, y);
      lowest = std::max(lowest, y);
    }
  }
  shape.tallest = lowest >= highest ? lowest - highest + 1 : 0;
  return shape;
}

TEST_F(TuneplayVideoTest, AHeldNoteIsASteadyWaveInScopeOneAndFlatLinesInTheOthers) {
  const std::string video = (dir_ / "held.mkv").string();
  const ToolRun run = Run("--seconds 2 --video " + video + " " + Tune());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");  // not a terminal: no progress bar
  const std::string first = Frame(video, 60);
  const std::string later = Frame(video, 97);
  ASSERT_EQ(first.size(), size_t(host::kMusicPictureColumns) * host::kMusicPictureRows * 3);
  ASSERT_EQ(later.size(), first.size());

  const int height = host::MusicPicture::ScopeArea(0).height;
  const ScopeShape wave = ShapeOf(first, 0);
  const ScopeShape again = ShapeOf(later, 0);
  EXPECT_GT(wave.tallest, height / 2) << "the note fills most of scope 1";
  ASSERT_EQ(wave.middles.size(), again.middles.size());
  // The same phase in both pictures, 37 frames (0.62 s, not a whole number of periods) apart.
  double moved = 0;
  for (size_t i = 0; i < wave.middles.size(); ++i) {
    moved += std::abs(wave.middles[i] - again.middles[i]);
  }
  EXPECT_LT(moved / double(wave.middles.size()), 2.0) << "the wave stands still";
  for (int channel = 1; channel < host::kScopeChannels; ++channel) {
    SCOPED_TRACE("scope " + std::to_string(channel + 1));
    EXPECT_EQ(ShapeOf(first, channel).tallest, 1) << "a flat line";
  }
}

// A picture shows the playing at its own time (the status line's time and line, the pattern's
// cursor), whatever bounds the span: a span bounded by time alone once showed its end in every
// picture after the first.
TEST_F(TuneplayVideoTest, APictureShowsThePlayingAtItsTimeWhateverTheBound) {
  const std::string tune = Tune();
  const std::string by_time = (dir_ / "seconds.mkv").string();
  const std::string by_ticks = (dir_ / "ticks.mkv").string();
  ASSERT_EQ(Run("--seconds 2.5 --video " + by_time + " " + tune).code, 0);
  ASSERT_EQ(Run("--ticks 125 --video " + by_ticks + " " + tune).code, 0);
  for (const int frame : {30, 100}) {
    SCOPED_TRACE("picture " + std::to_string(frame));
    EXPECT_TRUE(Frame(by_time, frame) == Frame(by_ticks, frame));
  }
  EXPECT_FALSE(Frame(by_time, 30) == Frame(by_time, 100)) << "the pictures move on";
}

TEST_F(TuneplayVideoTest, EachContainerHoldsTheSpanAtSixtyFramesWithItsSound) {
  struct Case {
    std::string name;
    std::string video_codec;
    std::string audio_codec;
    std::string audio_rate;
  };
  const Case cases[] = {{"held.mkv", "ffv1", "flac", "49716"},
                        {"held.mp4", "h264", "aac", "48000"},
                        {"held.webm", "vp9", "opus", "48000"}};
  const std::string tune = Tune();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string video = (dir_ / c.name).string();
    const ToolRun run = Run("--seconds 1.5 --video " + video + " " + tune);
    ASSERT_EQ(run.code, 0) << run.err;
    std::map<std::string, std::string> v = Probe(video, "v:0");
    EXPECT_EQ(v["codec_name"], c.video_codec);
    EXPECT_EQ(v["width"], "1920");
    EXPECT_EQ(v["height"], "1080");
    EXPECT_EQ(v["r_frame_rate"], "60/1");
    EXPECT_EQ(v["nb_read_frames"], "90");
    std::map<std::string, std::string> a = Probe(video, "a:0");
    EXPECT_EQ(a["codec_name"], c.audio_codec);
    EXPECT_EQ(a["sample_rate"], c.audio_rate);
    EXPECT_EQ(a["channels"], "1");
  }
}

TEST_F(TuneplayVideoTest, TheLosslessSoundIsTheWavSampleForSample) {
  const std::string tune = Tune();
  const std::string video = (dir_ / "held.mkv").string();
  const std::string wav = (dir_ / "held.wav").string();
  ASSERT_EQ(Run("--loops 1 --video " + video + " " + tune).code, 0);
  ASSERT_EQ(Run("--loops 1 --wav " + wav + " " + tune).code, 0);
  const fs::path decoded = dir_ / "sound.raw";
  ASSERT_EQ(
      RunCommand("ffmpeg -v error -i " + video + " -map 0:a -f s16le " + decoded.string()).code, 0);
  const std::string samples = Read(wav).substr(44);
  EXPECT_GT(samples.size(), 0u);
  EXPECT_TRUE(Read(decoded) == samples)
      << Read(decoded).size() << " bytes against " << samples.size();
}

TEST_F(TuneplayVideoTest, RefusesWhatItCannotWriteAndLeavesNothing) {
  const std::string tune = Tune();
  const std::string junk = Write("notes.txt", std::vector<uint8_t>{'h', 'i'});
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"--video out.avi " + tune, 2, "--video wants a path ending in .mkv, .mp4 or .webm"},
      {"--video out.mkv --wav out.wav " + tune, 2, "--video is an output of its own"},
      {"--video out.mkv " + junk, 1, "not a RAD tune (result 3)"},
      {"--ticks 0 --video out.mkv " + tune, 1, "the playing ends before the first picture"},
      {"--video " + (dir_ / "no" / "out.mkv").string() + " " + tune, 1, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunCommand("cd " + dir_.string() + " && " + TUNEPLAY_PATH + " " + c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "held.rad" || name == "notes.txt") << name << " was left behind";
  }
}

}  // namespace
