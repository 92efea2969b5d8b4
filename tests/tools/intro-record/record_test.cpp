// intro-record end to end: the files it writes, read back by Debian's ffprobe and ffmpeg, against
// intro-capture's folder of the same run (the intro with Space at refresh 250, 377 refreshes,
// ending by itself).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/indexed_png.h"
#include "formats/safe_output.h"
#include "tools/intro-record/record_options.h"

namespace {

namespace fs = std::filesystem;

// Runs the recorder as a child process and checks its files against one capture that the suite
// makes up front. SetUpTestSuite fills refreshes_ and wav_samples_; a test then calls Record,
// reads stream facts with Probe and, where content matters, the pixels or samples with Decode. All
// of these go through Shell, which overwrites the same .stdout and .stderr, so output must be read
// before the next command. Failed and interrupted runs are judged by exit code, stderr text and
// what they leave on disk.
constexpr uint64_t kRefreshDots = 359'200;  // 800 x 449
// Both clock values are integers, so refresh times can be compared by cross-multiplying, without
// rounding. Their quotient is about 70.086 refreshes a second.
constexpr uint64_t kDotClockHz = 25'175'000;
constexpr int kColumns = 320;
constexpr int kRows = 200;

// A file that cannot be opened reads as an empty string, so callers see a missing file as empty
// content.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ToolRun {
  int code;
  std::string err;
};

// One folder for the whole suite: the capture is made once and every recording is compared to it.
class RecordTest : public testing::Test {
 protected:
  // Asserts nothing itself: the exit code is kept in capture_code_ for the tests to check. The
  // process id in the folder name keeps runs at the same time apart.
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("intro_record_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "tmp");
    const ToolRun capture =
        Shell(std::string(INTRO_CAPTURE_PATH) + " --key-at 250 " + (dir_ / "capture").string());
    capture_code_ = capture.code;
    // File numbers start at 1 and vector positions at 0, so refreshes_[k] is refresh k + 1. The
    // first missing or unreadable picture ends the list.
    for (int k = 1;; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "refresh-%05d.png", k);
      formats::IndexedImage image;
      std::string error;
      if (!fs::exists(dir_ / "capture" / name)) break;
      if (!formats::ReadIndexedPng((dir_ / "capture" / name).string(), image, error)) break;
      std::string rgb(size_t(kColumns) * kRows * 3, '\0');
      for (size_t i = 0; i < image.pixels.size(); ++i) {
        // Turns palette indices into plain RGB, the layout ffmpeg's rgb24 gives. Pixel index 5,
        // for example, takes palette bytes 15, 16 and 17.
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = char(image.palette[3 * image.pixels[i] + c]);
      }
      refreshes_.push_back(std::move(rgb));
    }
    const std::string wav = ReadFile(dir_ / "capture" / "audio.wav");
    // Skips the 44-byte WAV header, so that only samples are compared with the decoded sound.
    if (wav.size() > 44) wav_samples_ = wav.substr(44);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, so a failed cleanup cannot
    // upset the test result.
    fs::remove_all(dir_, ignored);
  }

  // TMPDIR is a folder of the suite's own, so that a test sees that nothing is left there.
  static ToolRun Shell(const std::string& command) {
    const fs::path err = dir_ / ".stderr";
    const std::string line = "TMPDIR=" + (dir_ / "tmp").string() + " " + command + " >" +
                             (dir_ / ".stdout").string() + " 2>" + err.string();
    const int status = std::system(line.c_str());
    // std::system returns a wait status, not an exit code. A shell that did not exit normally
    // gives -1, which matches none of the codes the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(err)};
  }
  static ToolRun Record(const std::string& options, const fs::path& file) {
    return Shell(std::string(INTRO_RECORD_PATH) + " " + options + " " + file.string());
  }

  // ffprobe's key=value lines for one stream ("v:0", "a:0").
  static std::map<std::string, std::string> Probe(const fs::path& file, const std::string& stream,
                                                  const std::string& extra = "") {
    Shell("ffprobe -v error -select_streams " + stream + " " + extra +
          " -show_streams -of default=noprint_wrappers=1 " + file.string());
    std::map<std::string, std::string> fields;
    std::istringstream lines(ReadFile(dir_ / ".stdout"));
    for (std::string line; std::getline(lines, line);) {
      if (const size_t eq = line.find('='); eq != std::string::npos) {
        fields[line.substr(0, eq)] = line.substr(eq + 1);
      }
    }
    return fields;
  }
  // What ffmpeg decodes from the file: `args` choose the stream and the raw format.
  static std::string Decode(const fs::path& file, const std::string& args) {
    const fs::path raw = dir_ / "decoded.raw";
    const ToolRun run = Shell("ffmpeg -v error -y -i " + file.string() + " " + args + " -f " +
                              (args.find("-map 0:a") != std::string::npos ? "s16le" : "rawvideo") +
                              " " + raw.string());
    EXPECT_EQ(run.code, 0) << run.err;
    std::string bytes = ReadFile(raw);
    fs::remove(raw);
    return bytes;
  }
  // The refresh picture enlarged by whole factors, as the lossless file holds it.
  static std::string Enlarged(const std::string& rgb, int scale) {
    std::string out;
    out.reserve(rgb.size() * scale * scale);
    for (int y = 0; y < kRows * scale; ++y) {
      for (int x = 0; x < kColumns * scale; ++x) {
        out.append(rgb, 3 * (size_t(y / scale) * kColumns + x / scale), 3);
      }
    }
    return out;
  }
  static bool FilesLeftIn(const fs::path& folder) { return !fs::is_empty(folder); }
  static std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The top-level boxes of an MP4 file, in file order.
  static std::vector<std::string> Boxes(const fs::path& file);

  // Static because googletest builds a new fixture object for each test, while the folder and the
  // capture must outlive them all.
  static inline fs::path dir_;
  static inline int capture_code_ = -1;
  static inline std::vector<std::string> refreshes_;  // RGB of refresh-00001.png ...
  static inline std::string wav_samples_;             // audio.wav's 16-bit samples
};

TEST_F(RecordTest, LosslessFileHoldsEveryRefreshAndEverySampleOfTheCapture) {
  ASSERT_EQ(capture_code_, 0);
  // Guards against a capture that stopped early, which would make the comparisons below prove
  // little.
  ASSERT_GT(refreshes_.size(), 300u);
  const fs::path file = dir_ / "intro.mkv";
  const ToolRun run = Record("--key-at 250", file);
  ASSERT_EQ(run.code, capture_code_) << run.err;
  EXPECT_EQ(run.err, "");  // not a terminal: no progress bar
  EXPECT_FALSE(FilesLeftIn(dir_ / "tmp"));

  // With -count_frames ffprobe decodes the stream and reports nb_read_frames, a real count rather
  // than a header value.
  auto video = Probe(file, "v:0", "-count_frames");
  EXPECT_EQ(video["codec_name"], "ffv1");
  EXPECT_EQ(video["pix_fmt"], "bgr0");
  EXPECT_EQ(video["width"], "320");
  EXPECT_EQ(video["height"], "200");
  EXPECT_EQ(video["nb_read_frames"], std::to_string(refreshes_.size()));
  // Matroska keeps a frame's duration in nanoseconds: 14,268,123 ns is 70.086 Hz.
  const std::string rate = video["r_frame_rate"];
  const size_t slash = rate.find('/');
  ASSERT_NE(slash, std::string::npos);
  EXPECT_NEAR(std::stod(rate.substr(0, slash)) / std::stod(rate.substr(slash + 1)),
              double(kDotClockHz) / kRefreshDots, 1e-4);
  auto audio = Probe(file, "a:0");
  EXPECT_EQ(audio["codec_name"], "flac");
  EXPECT_EQ(audio["sample_rate"], "49716");
  EXPECT_EQ(audio["channels"], "1");

  // Passthrough stops ffmpeg from repeating or dropping frames to even out the rate, so decoded
  // frame k stays refresh k + 1.
  const std::string frames = Decode(file, "-map 0:v -pix_fmt rgb24 -vsync passthrough");
  const size_t frame_bytes = size_t(kColumns) * kRows * 3;
  // Must come before the loop: it shows that each offset used there lies inside the decoded bytes.
  ASSERT_EQ(frames.size(), refreshes_.size() * frame_bytes);
  for (size_t k = 0; k < refreshes_.size(); ++k) {
    ASSERT_TRUE(frames.compare(k * frame_bytes, frame_bytes, refreshes_[k]) == 0)
        << "frame " << k << " is not refresh-" << k + 1 << ".png";
  }
  const std::string samples = Decode(file, "-map 0:a");
  ASSERT_EQ(samples.size(), wav_samples_.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary sound.
  EXPECT_TRUE(samples == wav_samples_) << "the sound differs from audio.wav";
}

// Top-level MP4 boxes in file order.
std::vector<std::string> Mp4Boxes(const std::string& bytes) {
  std::vector<std::string> boxes;
  // A box starts with a 32-bit big-endian size, which counts the header too, and a four-letter
  // type. A first box of 32 bytes moves the position from 0 to 32.
  for (size_t at = 0; at + 8 <= bytes.size();) {
    uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | uint8_t(bytes[at + i]);
    boxes.push_back(bytes.substr(at + 4, 4));
    // Size 1 means that the real size is the 64-bit number after the type.
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | uint8_t(bytes[at + i]);
    }
    // A size below 8 cannot cover its own header, and 0 would keep the loop in place for ever. In
    // MP4, 0 marks a box that runs to the end of the file, so stopping is right there too.
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

TEST_F(RecordTest, SharingFileIsH264AndAacAtTheRefreshRateWithItsIndexFirst) {
  const fs::path file = dir_ / "intro.mp4";
  const ToolRun run = Record("--key-at 250", file);
  ASSERT_EQ(run.code, capture_code_) << run.err;
  EXPECT_FALSE(FilesLeftIn(dir_ / "tmp"));

  auto video = Probe(file, "v:0", "-count_frames");
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["pix_fmt"], "yuv420p");
  EXPECT_EQ(video["width"], "1440");
  EXPECT_EQ(video["height"], "1080");
  EXPECT_EQ(video["r_frame_rate"], "125875/1796");  // 25,175,000 / 359,200 exactly
  EXPECT_EQ(video["nb_read_frames"], std::to_string(refreshes_.size()));
  auto audio = Probe(file, "a:0");
  EXPECT_EQ(audio["codec_name"], "aac");
  EXPECT_EQ(audio["sample_rate"], "48000");
  // The sound lasts as long as the capture's, within one AAC frame.
  const double wav_seconds = double(wav_samples_.size() / 2) / 49'716;
  // One AAC frame is 1024 samples, about 21.3 ms at 48,000 Hz; another millisecond allows for
  // rounding. The capture's samples are two bytes each.
  EXPECT_NEAR(std::stod(audio["duration"]), wav_seconds, 1024.0 / 48'000 + 1e-3);

  const std::vector<std::string> boxes = Mp4Boxes(ReadFile(file));
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov, mdat) << "the index must come before the media (faststart)";

  // Sampled frames: each source pixel's centre in the 1440 x 1080 picture is close to the
  // refresh's own colour, and closer than to the neighbouring refreshes (the stars move).
  const std::vector<size_t> sampled = {0, 120, 250, refreshes_.size() - 2};
  std::string select;
  for (size_t k : sampled) {
    if (!select.empty()) select += '+';
    // Builds eq(n\,0)+eq(n\,120)+..., where the sum is non-zero for a wanted frame. The comma is
    // escaped because a bare one would separate two filters.
    select += "eq(n\\," + std::to_string(k) + ")";
  }
  const std::string frames =
      Decode(file, "-map 0:v -vf select='" + select + "' -vsync passthrough -pix_fmt rgb24");
  const size_t frame_bytes = size_t(1440) * 1080 * 3;
  ASSERT_EQ(frames.size(), sampled.size() * frame_bytes);
  // Mean absolute difference per colour channel, from 0 for equal pictures to 255, between the
  // decoded frame at byte `at` and one refresh.
  auto distance = [&](size_t at, const std::string& refresh) {
    double sum = 0;
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kColumns; ++x) {
        // Adding half the output size before dividing lands in the middle of the enlarged pixel,
        // away from edges blurred by scaling and compression. Columns 0 and 1 map to x = 2 and 6,
        // rows 0 and 1 to y = 2 and 8.
        const size_t big =
            at + 3 * (size_t(y * 1080 + 540) / kRows * 1440 + size_t(x * 1440 + 720) / kColumns);
        for (int c = 0; c < 3; ++c) {
          sum += std::abs(int(uint8_t(frames[big + c])) -
                          int(uint8_t(refresh[3 * (size_t(y) * kColumns + x) + c])));
        }
      }
    }
    return sum / (kColumns * kRows * 3);
  };
  for (size_t i = 0; i < sampled.size(); ++i) {
    const size_t k = sampled[i];
    const double own = distance(i * frame_bytes, refreshes_[k]);
    EXPECT_LT(own, 3.0) << "frame " << k;
    // An identical neighbour is left out, because its distance would be equal and the strict
    // comparison could not hold.
    if (k + 1 < refreshes_.size() && refreshes_[k + 1] != refreshes_[k]) {
      EXPECT_LT(own, distance(i * frame_bytes, refreshes_[k + 1])) << "frame " << k;
    }
    if (k > 0 && refreshes_[k - 1] != refreshes_[k]) {
      EXPECT_LT(own, distance(i * frame_bytes, refreshes_[k - 1])) << "frame " << k;
    }
  }
}

TEST_F(RecordTest, FixedRateFramesShowTheRefreshOnScreenAtTheirTime) {
  constexpr int kFps = 60;
  constexpr int kScale = 3;
  constexpr uint64_t kRefreshes = 120;
  const fs::path file = dir_ / "fixed.mkv";
  const ToolRun run = Record("--fps 60 --scale 3 --refreshes 120", file);
  ASSERT_EQ(run.code, 0) << run.err;

  auto video = Probe(file, "v:0");
  EXPECT_EQ(video["width"], std::to_string(kColumns * kScale));
  EXPECT_EQ(video["r_frame_rate"], "60/1");
  // Output frame j is at j / 60 s from power-on (Matroska keeps milliseconds).
  const int64_t first_ms = std::llround(std::stod(video["start_time"]) * 1000);
  const int64_t j0 = (first_ms * kFps + 500) / 1000;
  // The refresh (from power-on) that began last at or before output frame j.
  auto refresh_at = [](int64_t j) {
    return uint64_t(j) * kDotClockHz / (uint64_t(kFps) * kRefreshDots) + 1;
  };
  // Frame j0 is the first refresh recorded; the run ends where refresh 121 would begin.
  const uint64_t first = refresh_at(j0);
  const uint64_t end_dots = (first - 1 + kRefreshes) * kRefreshDots;
  int64_t j_end = j0;
  while (uint64_t(j_end) * kDotClockHz < end_dots * kFps) ++j_end;

  const std::string frames = Decode(file, "-map 0:v -pix_fmt rgb24 -vsync passthrough");
  const size_t frame_bytes = size_t(kColumns) * kRows * 3 * kScale * kScale;
  ASSERT_EQ(frames.size(), size_t(j_end - j0) * frame_bytes);
  for (int64_t j = j0; j < j_end; ++j) {
    const size_t k = refresh_at(j) - first;  // refresh-(k+1).png
    ASSERT_LT(k, kRefreshes);
    ASSERT_TRUE(frames.compare(size_t(j - j0) * frame_bytes, frame_bytes,
                               Enlarged(refreshes_[k], kScale)) == 0)
        << "output frame " << j << " is not refresh-" << k + 1 << ".png";
  }
}

// One refused output path with the exit code and message expected for it.
struct BadOutput {
  const char* name;
  std::string file;  // under the suite's folder
  int code;
  std::string message;  // part of the one line on stderr
};

TEST_F(RecordTest, BadOutputsGiveOneLineAndLeaveNothing) {
  fs::create_directories(dir_ / "bad" / "folder.mkv");
  const std::vector<BadOutput> cases = {
      {"unknown extension", "bad/intro.avi", 2, "must end in .mkv, .mp4 or .webm"},
      {"missing folder", "bad/missing/intro.mkv", 1,
       "kyrn-intro-record: " + (dir_ / "bad/missing/intro.mkv").string() +
           ": No such file or directory\n"},
      {"a folder", "bad/folder.mkv", 1,
       "kyrn-intro-record: " + (dir_ / "bad/folder.mkv").string() + ": Is a directory\n"},
  };
  for (const BadOutput& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = Record("--refreshes 5", dir_ / c.file);
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.code == 2 ? 2 : 1) << run.err;
    EXPECT_FALSE(FilesLeftIn(dir_ / "tmp"));
  }
  // Only what the test made itself.
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "bad")) {
    left.push_back(fs::relative(entry.path(), dir_ / "bad").string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"folder.mkv"});
}

TEST_F(RecordTest, AnInterruptedRunLeavesNothing) {
  const fs::path folder = dir_ / "interrupted";
  fs::create_directories(folder);
  for (const char* signal : {"INT", "TERM"}) {
    SCOPED_TRACE(signal);
    // A run far longer than the wait, to the slowest encoder.
    const ToolRun run =
        Shell("timeout --preserve-status -s " + std::string(signal) + " 1 " + INTRO_RECORD_PATH +
              " --refreshes 1000000 " + (folder / "long.mp4").string());
    // The codes are 128 plus the signal number: 2 for INT, 15 for TERM. Without --preserve-status,
    // timeout would return its own 124.
    EXPECT_EQ(run.code, std::string(signal) == "INT" ? 130 : 143) << run.err;
    EXPECT_NE(run.err.find("is not written"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(FilesLeftIn(dir_ / "tmp"));
  }
}

TEST_F(RecordTest, AnExistingFileIsReplacedWhole) {
  const fs::path file = dir_ / "again.mkv";
  std::ofstream(file) << "an older file";
  const ToolRun run = Record("--refreshes 10", file);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Probe(file, "v:0", "-count_frames")["nb_read_frames"], "10");
}

std::vector<std::string> RecordTest::Boxes(const fs::path& file) {
  return Mp4Boxes(ReadFile(file));
}

struct Tmpdir {
  const char* name;
  std::string value;
};

// The encoder writes into the output's own temporary beside it: TMPDIR plays no part.
TEST_F(RecordTest, AnUnusableTmpdirPlaysNoPart) {
  const fs::path folder = dir_ / "tmpdir";
  fs::create_directories(folder);
  std::ofstream(folder / "a-file") << "not a folder";
  const std::vector<Tmpdir> cases = {
      {"missing", (folder / "missing").string()},
      {"empty", ""},
      {"a file", (folder / "a-file").string()},
  };
  for (const Tmpdir& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / "out.mkv";
    const ToolRun run = Shell("env TMPDIR='" + c.value + "' " + INTRO_RECORD_PATH +
                              " --refreshes 30 " + file.string());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "") << run.err;
    EXPECT_EQ(Probe(file, "v:0", "-count_frames")["nb_read_frames"], "30");
    EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"a-file", "out.mkv"}));
    fs::remove(file);
  }
}

// After SIGKILL nothing can clean up: what is left is the one temporary beside FILE that the
// encoder was writing, named after it; another run's temporary is never touched.
TEST_F(RecordTest, AKilledRunLeavesOnlyItsOwnTemporaryBesideTheFile) {
  const fs::path folder = dir_ / "killed";
  fs::create_directories(folder);
  const std::string others = "long.mkv.partial-other1";
  std::ofstream(folder / others) << "another run's";
  const ToolRun run = Shell("timeout -s KILL 2 " + std::string(INTRO_RECORD_PATH) +
                            " --refreshes 1000000 " + (folder / "long.mkv").string());
  EXPECT_EQ(run.code, 137) << run.err;
  EXPECT_FALSE(FilesLeftIn(dir_ / "tmp"));
  const std::vector<std::string> left = NamesIn(folder);
  ASSERT_EQ(left.size(), 2u) << testing::PrintToString(left);
  const std::string& ours = left[0] == others ? left[1] : left[0];
  EXPECT_EQ(formats::FileOfTemporary(ours), "long.mkv") << ours;
  EXPECT_GT(fs::file_size(folder / ours), 0u) << "the encoder writes into it as it goes";
  EXPECT_EQ(ReadFile(folder / others), "another run's");
}

// A write that fails part of the way (here the file size limit; a full disk alike) is one line
// against FILE, and nothing is left.
TEST_F(RecordTest, AFailedWriteIsOneLineAgainstTheFile) {
  const fs::path folder = dir_ / "limited";
  fs::create_directories(folder);
  const fs::path file = folder / "big.mkv";
  const ToolRun run = Shell("trap '' XFSZ; ulimit -f 100; " + std::string(INTRO_RECORD_PATH) +
                            " --refreshes 300 " + file.string());
  EXPECT_EQ(run.code, 1) << run.err;
  const std::string line = ": " + file.string() + ": File too large\n";
  EXPECT_TRUE(run.err.size() > line.size() && run.err.ends_with(line)) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(fs::is_empty(folder));
}

struct SignalCase {
  const char* name;
  int code;
  bool stalled_reader;  // a reader that opens the FIFO and reads nothing, so writes wait
};

// A FIFO waits for its reader, and then for the reader to take what is written; each signal that
// ends a run ends either wait too.
TEST_F(RecordTest, AWaitOnAFifoEndsOnASignal) {
  const std::vector<SignalCase> cases = {
      {"INT", 130, false}, {"TERM", 143, false}, {"HUP", 129, false},
      {"INT", 130, true},  {"TERM", 143, true},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.stalled_reader ? ", a reader that reads nothing" : ""));
    const fs::path fifo = dir_ / "waiting.mkv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The outer timeout only ends a run that hangs (137).
    const std::string run_line = "timeout -s KILL 20 timeout --preserve-status -s " +
                                 std::string(c.name) + " 2 " + INTRO_RECORD_PATH +
                                 " --refreshes 100000 " + fifo.string();
    const ToolRun run =
        Shell(c.stalled_reader ? "sleep 60 <" + fifo.string() + " & reader=$!; " + run_line +
                                     "; code=$?; kill $reader; exit $code"
                               : run_line);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::remove(fifo);
  }
}

// Through a FIFO the file cannot be gone back over: the streaming form of each container, whole.
TEST_F(RecordTest, AFifoGetsTheStreamingFormOfEachContainer) {
  for (const char* name : {"piped.mkv", "piped.mp4"}) {
    SCOPED_TRACE(name);
    const fs::path fifo = dir_ / name;
    const fs::path copy = dir_ / (std::string("copy-") + name);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ToolRun run =
        Shell("cat " + fifo.string() + " >" + copy.string() + " & " + INTRO_RECORD_PATH +
              " --refreshes 30 " + fifo.string() + "; code=$?; wait; exit $code");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Probe(copy, "v:0", "-count_frames")["nb_read_frames"], "30");
    if (std::string(name).ends_with(".mp4")) {
      const std::vector<std::string> boxes = Boxes(copy);
      EXPECT_NE(std::find(boxes.begin(), boxes.end(), "moof"), boxes.end())
          << "an MP4 stream is fragmented";
    }
    fs::remove(fifo);
    fs::remove(copy);
  }
}

TEST_F(RecordTest, OptionsForTheOtherContainersAreWarnedOfAndTheRunGoesOn) {
  const fs::path file = dir_ / "warned.mkv";
  const ToolRun run = Record("--crf 20 --key-at 1 --refreshes 1", file);
  EXPECT_EQ(run.code, 124) << run.err;
  // Each line after the program's name.
  std::vector<std::string> lines;
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);)
    lines.push_back(line.substr(line.find(": ") + 2));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "--crf is for .mp4 and .webm only; " + file.string() + " is lossless",
                       "switched off after 1 refresh (--refreshes); the video is " + file.string(),
                   }));
  EXPECT_EQ(Probe(file, "v:0", "-count_frames")["nb_read_frames"], "1");
}

TEST_F(RecordTest, AFractionalFrameRateIsKeptExactly) {
  const fs::path file = dir_ / "ntsc.mp4";
  const ToolRun run = Record("--fps 30000/1001 --refreshes 40", file);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Probe(file, "v:0")["r_frame_rate"], "30000/1001");
  EXPECT_EQ(Record("--fps 29.97 --refreshes 40", file).code, 0);
  EXPECT_EQ(Probe(file, "v:0")["r_frame_rate"], "2997/100");
}

// The progress bar's length for a run that a key ends is the run's own length.
TEST_F(RecordTest, TheExpectedLengthOfAKeyedRunIsItsLength) {
  intro_record::RecordOptions options;
  std::string error;
  ASSERT_TRUE(intro_record::ParseRecordOptions({"--key-at", "250", "a.mkv"}, options, error));
  EXPECT_EQ(options.ExpectedRefreshes(), refreshes_.size());

  // On a terminal (script's), the bar counts against it.
  const fs::path file = dir_ / "keyed.mkv";
  const ToolRun run = Shell("script -qfec '" + std::string(INTRO_RECORD_PATH) + " --key-at 250 " +
                            file.string() + " 2>&1' /dev/null");
  EXPECT_EQ(run.code, 0) << run.err;
  const std::string drawn = ReadFile(dir_ / ".stdout");
  EXPECT_NE(drawn.find("/" + std::to_string(refreshes_.size()) + " refreshes"), std::string::npos)
      << drawn;
  EXPECT_EQ(drawn.find(" refreshes\x1b[K"), std::string::npos) << "a count with no total";
}

}  // namespace
