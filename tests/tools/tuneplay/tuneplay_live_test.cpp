// tuneplay in real time without a terminal, through SDL's dummy audio driver (no sound card
// needed): it plays, prints one plain line, ends by itself after --loops and on SIGTERM or
// SIGINT with 128 + the signal; with no audio device it says so in one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/tools/tuneplay/fading_tune.h"

extern char** environ;

namespace tuneplay_live_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct LiveRun {
  int code = -1;  // exit status, or 128 + signal if killed
  std::string out;
  std::string err;
  double seconds = 0;
  double seconds_after_signal = 0;  // from the signal to the end
};

class TuneplayLiveTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("tuneplay_live_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    tune_ = (dir_ / "fading.rad").string();
    std::ofstream out(tune_, std::ios::binary);
    const player_test::Bytes bytes = FadingTune(0x01);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs tuneplay with `audio_driver` as SDL's audio driver, standard input from /dev/null and
  // the outputs to files. With `signal_after`, sends it `signal_number` that long after its first
  // output line (it plays by then, however slowly a loaded machine started it).
  LiveRun Run(const std::string& audio_driver, std::vector<std::string> args,
              std::optional<std::chrono::milliseconds> signal_after = {}, int signal_number = 0,
              std::vector<std::string> more_env = {}) {
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string_view(*e).rfind("SDL_AUDIODRIVER=", 0) != 0) env.push_back(*e);
    }
    env.push_back("SDL_AUDIODRIVER=" + audio_driver);
    env.insert(env.end(), more_env.begin(), more_env.end());
    args.insert(args.begin(), TUNEPLAY_PATH);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    LiveRun run;
    const int spawned =
        posix_spawn(&pid, TUNEPLAY_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    Clock::time_point signalled{};
    if (signal_after) {
      for (int waited_ms = 0; waited_ms < 20'000 && Read(out).empty(); waited_ms += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(*signal_after);
      ::kill(pid, signal_number);
      signalled = Clock::now();
    }
    int status = 0;
    // No run here lasts long; one that does not end is stopped, and fails.
    for (int waited_ms = 0; ::waitpid(pid, &status, WNOHANG) == 0; waited_ms += 10) {
      if (waited_ms > 20'000) ::kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (signal_after) {
      run.seconds_after_signal = std::chrono::duration<double>(Clock::now() - signalled).count();
    }
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = Read(out);
    run.err = Read(err);
    return run;
  }

  fs::path dir_;
  std::string tune_;
};

TEST_F(TuneplayLiveTest, WithoutATerminalPlaysWithOnePlainLineAndEndsAfterTheLoops) {
  // The second loop comes on tick 5 (0.1 s at 50 Hz), then the 2 s fade.
  const LiveRun run = Run("dummy", {"--loops", "2", tune_});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "tuneplay: playing " + tune_ + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_GT(run.seconds, 2.0);
  EXPECT_LT(run.seconds, 6.0);
}

// --seconds and --ticks bound the real-time mode as they do the offline one.
TEST_F(TuneplayLiveTest, SecondsAndTicksEndARealTimeRun) {
  struct Case {
    std::vector<std::string> args;
    double seconds;
  } cases[] = {
      {{"--seconds", "1.5"}, 1.5}, {{"--ticks", "50"}, 1.0},  // 50 Hz
  };
  for (Case& c : cases) {
    c.args.push_back(tune_);
    const LiveRun run = Run("dummy", c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "tuneplay: playing " + tune_ + "\n");
    EXPECT_GT(run.seconds, c.seconds - 0.1) << c.args[0];
    EXPECT_LT(run.seconds, c.seconds + 3.0) << c.args[0];
  }
}

// Several FILEs play one after the other; one that does not start is passed over and named at
// the end, and the exit status says that not every FILE played.
TEST_F(TuneplayLiveTest, SeveralFilesPlayInARow) {
  const std::string second = (dir_ / "second.rad").string();
  fs::copy_file(tune_, second);
  const std::string missing = (dir_ / "missing.rad").string();
  const LiveRun run = Run("dummy", {"--seconds", "0.5", tune_, missing, second});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "tuneplay: playing " + tune_ + "\ntuneplay: playing " + second + "\n");
  EXPECT_EQ(run.err, "tuneplay: " + missing + ": No such file or directory (result 5)\n");
  EXPECT_GT(run.seconds, 0.9);

  const LiveRun all = Run("dummy", {"--seconds", "0.3", tune_, second});
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(all.err, "");
}

// SDL's disk driver writes what the device would play to a file (32-bit float, mono, at the rate
// asked for, 48 kHz): the music is there, and silence at the end.
TEST_F(TuneplayLiveTest, TheMusicReachesTheDeviceAndFadesOut) {
  const fs::path raw = dir_ / "device.raw";
  const LiveRun run =
      Run("disk", {"--loops", "2", tune_}, {}, 0, {"SDL_DISKAUDIOFILE=" + raw.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string bytes = Read(raw);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  constexpr size_t kRate = 48'000;
  constexpr size_t kWindow = kRate / 20;  // 50 ms
  ASSERT_GT(samples.size(), 2 * kRate) << "the run lasts the fade's 2 s at least";
  auto rms = [&](size_t first) {
    double sum = 0;
    for (size_t i = first; i < first + kWindow; ++i) sum += samples[i] * samples[i];
    return std::sqrt(sum / kWindow);
  };
  double loudest = 0;
  for (size_t first = 0; first + kWindow <= kRate / 2; first += kWindow) {
    loudest = std::max(loudest, rms(first));
  }
  const double last = rms(samples.size() - 2 * kWindow);
  EXPECT_GT(loudest, 0.005) << "no music in the first half second";
  EXPECT_LT(last, loudest / 30) << "not silent at the end";
}

TEST_F(TuneplayLiveTest, SignalsEndTheRunWithTheirExitStatus) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    const LiveRun run = Run("dummy", {tune_}, std::chrono::milliseconds(300), signal_number);
    EXPECT_EQ(run.code, 128 + signal_number) << run.err;
    EXPECT_EQ(run.out, "tuneplay: playing " + tune_ + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_LT(run.seconds_after_signal, 2.0) << "signal " << signal_number;
  }
}

TEST_F(TuneplayLiveTest, NoAudioDeviceSaysSoInOneLine) {
  const LiveRun run = Run("kyrn-no-such-driver", {tune_});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("tuneplay: no audio device to play on", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.back(), '\n');

  // A tune that cannot start says why, device or not.
  const LiveRun missing = Run("kyrn-no-such-driver", {(dir_ / "missing.rad").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "tuneplay: " + (dir_ / "missing.rad").string() +
                             ": No such file or directory (result 5)\n");
  const LiveRun no_chip = Run("dummy", {"--no-chip", tune_});
  EXPECT_EQ(no_chip.code, 1);
  EXPECT_EQ(no_chip.err, "tuneplay: " + tune_ + ": no OPL2 chip (result 1)\n");
  EXPECT_EQ(no_chip.out, "");
}

}  // namespace
}  // namespace tuneplay_live_test
