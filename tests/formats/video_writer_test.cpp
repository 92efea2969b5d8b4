// VideoWriter: each container's codecs as Debian's ffprobe reads them, and the output's safety:
// the encoders write into the output's one temporary beside it and nowhere else, and a writer
// dropped before Finish leaves the path as it was and nothing behind.
#include "formats/video_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "formats/safe_output.h"
#include "tests/support/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

class VideoWriterTest : public test_support::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    fs::create_directories(dir_ / "tmp");
    // Where a scratch file would go, for the test to see that none does.
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) old_tmpdir_ = old;
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    }
    ScratchDirTest::TearDown();
  }

  // `frames` refreshes of a moving pattern from refresh 2 on, with a rising tone under them.
  static bool WriteSome(formats::VideoWriter& writer, int frames, std::string& error) {
    std::vector<uint8_t> pixels(320 * 200);
    std::array<uint8_t, 768> dac{};
    for (int i = 0; i < 768; ++i) dac[i] = uint8_t(i & 0x3F);
    std::vector<int16_t> sound(709);  // a refresh's worth at 49,716 Hz
    for (int f = 0; f < frames; ++f) {
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / 5 + f);
      for (size_t i = 0; i < sound.size(); ++i) sound[i] = int16_t((i * (f + 1) * 37) % 8000);
      if (!writer.AddSound(sound, error) ||
          !writer.AddPicture(uint64_t(f) + 2, pixels, dac, error)) {
        return false;
      }
    }
    return true;
  }
  std::string Probe(const fs::path& file, const std::string& entries) {
    const fs::path out = dir_ / ".probe";
    const std::string command = "ffprobe -v error -show_entries " + entries +
                                " -of default=noprint_wrappers=1 " + file.string() + " >" +
                                out.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    return Read(out);
  }

  std::string old_tmpdir_;
};

struct ContainerCase {
  const char* file;
  std::string streams;  // ffprobe's codec_name, width, sample_rate of each stream
};

TEST_F(VideoWriterTest, EachContainerHasItsCodecs) {
  const std::vector<ContainerCase> cases = {
      {"a.mkv",
       "codec_name=ffv1\nwidth=320\n"
       "codec_name=flac\nsample_rate=49716\n"},
      {"a.mp4",
       "codec_name=h264\nwidth=1440\n"
       "codec_name=aac\nsample_rate=48000\n"},
      {"a.webm",
       "codec_name=vp9\nwidth=1440\n"
       "codec_name=opus\nsample_rate=48000\n"},
  };
  for (const ContainerCase& c : cases) {
    SCOPED_TRACE(c.file);
    formats::VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir_ / c.file, {}, error)) << error;
    ASSERT_TRUE(WriteSome(writer, 12, error)) << error;
    ASSERT_TRUE(writer.Finish(13 * 14'268'123, error)) << error;
    // Each stream's entries, in ffprobe's order.
    EXPECT_EQ(Probe(dir_ / c.file, "stream=codec_name,width,sample_rate"), c.streams);
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  }
}

// No other folder, whatever TMPDIR names, and no second copy: while the run goes, the file's
// temporary is all there is, and it grows as the encoder writes.
TEST_F(VideoWriterTest, EncodesStraightIntoTheOutputsTemporary) {
  ::setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  for (const char* name : {"a.mkv", "a.mp4", "a.webm"}) {
    SCOPED_TRACE(name);
    formats::VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir_ / name, {}, error)) << error;
    ASSERT_TRUE(WriteSome(writer, 30, error)) << error;
    std::vector<fs::path> temporaries;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string file = entry.path().filename().string();
      if (file != "tmp" && file[0] != '.') temporaries.push_back(entry.path());
    }
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_EQ(formats::FileOfTemporary(temporaries[0].filename().string()), name);
    // The lossless encoder holds no pictures back: they are in the file already.
    if (std::string(name) == "a.mkv") {
      EXPECT_GT(fs::file_size(temporaries[0]), 20'000u);
    }
    ASSERT_TRUE(writer.Finish(31 * 14'268'123, error)) << error;
    EXPECT_FALSE(fs::exists(temporaries[0]));
    EXPECT_EQ(Probe(dir_ / name, "stream=codec_type"), "codec_type=video\ncodec_type=audio\n");
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    fs::remove(dir_ / name);
  }
}

TEST_F(VideoWriterTest, ADroppedWriterLeavesThePathAsItWas) {
  const fs::path fresh = dir_ / "fresh.mkv";
  const fs::path older = dir_ / "older.mp4";
  std::ofstream(older) << "an older file";
  for (const fs::path& path : {fresh, older}) {
    SCOPED_TRACE(path.string());
    {
      formats::VideoWriter writer;
      std::string error;
      ASSERT_TRUE(writer.Open(path, {}, error)) << error;
      ASSERT_TRUE(WriteSome(writer, 5, error)) << error;
    }  // a run that failed before the end
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(Read(older), "an older file");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"older.mp4", "tmp"}));
}

TEST_F(VideoWriterTest, RefusesPicturesOutOfOrder) {
  formats::VideoWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir_ / "a.mkv", {}, error)) << error;
  const std::vector<uint8_t> pixels(320 * 200);
  const std::array<uint8_t, 768> dac{};
  ASSERT_TRUE(writer.AddPicture(5, pixels, dac, error)) << error;
  EXPECT_FALSE(writer.AddPicture(5, pixels, dac, error));  // the same refresh twice
  EXPECT_EQ(error, (dir_ / "a.mkv").string() + ": a picture out of order");
}

TEST_F(VideoWriterTest, ACanvasHasItsOwnSizeAndTakesOnlyItsOwnPictures) {
  formats::VideoOptions options;
  options.fps = {60, 1};
  options.canvas_columns = 64;
  options.canvas_rows = 36;
  formats::VideoWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir_ / "c.mp4", options, error)) << error;
  const std::array<uint8_t, 768> rgb{};
  const std::vector<uint8_t> canvas(64 * 36);
  EXPECT_FALSE(writer.AddPicture(1, std::vector<uint8_t>(320 * 200), rgb, error));
  for (uint64_t frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(writer.AddCanvas(frame, canvas, rgb, error)) << error;
  }
  EXPECT_FALSE(writer.AddCanvas(2, canvas, rgb, error));                    // the same frame twice
  EXPECT_FALSE(writer.AddCanvas(9, std::vector<uint8_t>(64), rgb, error));  // too small
  ASSERT_TRUE(writer.Finish(uint64_t{50'000'000}, error)) << error;
  EXPECT_EQ(Probe(dir_ / "c.mp4", "stream=width,height,r_frame_rate"),
            "width=64\nheight=36\nr_frame_rate=60/1\n");

  // A canvas of an odd size, or without a frame rate, is refused before anything is written.
  for (const auto& [columns, rows, fps] :
       {std::tuple{63, 36, 60u}, std::tuple{64, 35, 60u}, std::tuple{64, 36, 0u}}) {
    formats::VideoOptions bad = options;
    bad.canvas_columns = columns;
    bad.canvas_rows = rows;
    bad.fps = {fps, 1};
    formats::VideoWriter refused;
    EXPECT_FALSE(refused.Open(dir_ / "bad.mkv", bad, error));
    EXPECT_NE(error.find("bad picture size or frame rate"), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(dir_ / "bad.mkv"));
}

}  // namespace
