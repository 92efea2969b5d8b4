// An output whose header comes last: on a file it goes over the room left for it (a longer one
// moving the rest up), on a FIFO the file arrives whole, header first, only when it is finished,
// and nothing is left behind either way.
#include "formats/late_header_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

class LateHeaderOutputTest : public test_support::ScratchDirTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + seed) ^ (i >> 10));
  return bytes;
}

std::string Text(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::string text(a.begin(), a.end());
  text.append(b.begin(), b.end());
  return text;
}

// The header as long as its room, or longer (a WAV past RIFF's sizes gets RF64's 80 bytes for
// the 44 left): the file is the header, then everything written after it, unmoved or moved up
// whole (a rest of several of the mover's 1 MiB blocks included), and replaces the old file.
TEST_F(LateHeaderOutputTest, AFileGetsItsHeaderOverTheRoomLeft) {
  struct Case {
    size_t room;
    size_t header;
    size_t rest;
    size_t pieces;
  };
  const Case cases[] = {
      {44, 44, 10'000, 7}, {44, 80, 10'000, 3}, {44, 80, 2'500'000, 5},
      {128, 128, 0, 1},    {0, 12, 300, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.room << " " << c.header << " " << c.rest);
    const fs::path path = dir_ / "out.bin";
    std::ofstream(path) << "the old file";
    const std::vector<uint8_t> header = Pattern(c.header, 1);
    const std::vector<uint8_t> rest = Pattern(c.rest, 2);
    formats::LateHeaderOutput out;
    std::string error;
    ASSERT_TRUE(out.Open(path, c.room, error)) << error;
    const size_t piece = c.rest / c.pieces + 1;
    for (size_t at = 0; at < rest.size(); at += piece) {
      out.Write(std::span(rest).subspan(at, std::min(piece, rest.size() - at)));
    }
    ASSERT_TRUE(out.Finish(header, error)) << error;
    ASSERT_TRUE(out.output().Commit(error)) << error;
    EXPECT_TRUE(Read(path) == Text(header, rest));
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
  }
}

// A FIFO is opened only by Finish (its reader is there from the start, so an early open would
// not block, only show): it gets the header, then the rest, many times what a pipe holds, that
// waited meanwhile in an unlinked file of the folder; the folder holds nothing else after.
TEST_F(LateHeaderOutputTest, AFifoGetsTheWholeFileWhenItIsFinished) {
  const fs::path fifo = dir_ / "music.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<uint8_t> header = Pattern(44, 3);
  const std::vector<uint8_t> rest = Pattern(300'000, 4);
  enum Step { kOpening, kWriting, kFinishing };
  std::atomic<int> step{kOpening};
  std::atomic<int> opened_at{-1};
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);  // returns when the writer opens its end
    opened_at = step.load();
    char block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) received.append(block, got);
    ::close(fd);
  });
  formats::LateHeaderOutput out;
  std::string error;
  const bool opened = out.Open(fifo, 44, error);
  step = kWriting;
  if (opened) {
    out.Write(rest);
    step = kFinishing;
    EXPECT_TRUE(out.Finish(header, error)) << error;
    EXPECT_TRUE(out.output().Commit(error)) << error;
  } else {
    ADD_FAILURE() << error;
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // lets the reader's open return
    if (fd >= 0) ::close(fd);
  }
  reader.join();
  EXPECT_EQ(opened_at.load(), kFinishing);
  EXPECT_TRUE(received == Text(header, rest));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Names(), std::vector<std::string>{"music.wav"});
}

// Dropped before Finish (a run that failed or was stopped): a file's temporary is removed and the
// old file stays; a FIFO is never opened.
TEST_F(LateHeaderOutputTest, AnUnfinishedOutputLeavesNothing) {
  const fs::path path = dir_ / "out.vgm";
  std::ofstream(path) << "the old file";
  const fs::path fifo = dir_ / "fifo.vgm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& target : {path, fifo}) {
    formats::LateHeaderOutput out;
    std::string error;
    ASSERT_TRUE(out.Open(target, 128, error)) << error;
    out.Write(Pattern(100'000, 5));
  }
  EXPECT_EQ(Read(path), "the old file");
  EXPECT_EQ(Names(), (std::vector<std::string>{"fifo.vgm", "out.vgm"}));
}

}  // namespace
