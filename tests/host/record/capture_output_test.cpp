// intro-capture's output folder on its own: what Prepare takes as the capture's own and removes,
// what it leaves or refuses, and the images' names.
#include "host/record/capture_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "tests/support/scratch_dir_test.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The span views the text's own bytes and copies nothing, so the text must outlive the call it is
// passed to; the literals used here do.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The width comes from the limit and not from the refresh, so one run's names all have the same
// length and sort in order. 99,999 still fits five digits; 100,000 needs six, so even refresh 1
// becomes refresh-000001.png. The largest limit has 20 digits, which puts 19 zeros before the 7.
TEST(RefreshFileNameTest, HasTheDigitsTheLimitNeedsAndAtLeastFive) {
  struct Case {
    uint64_t limit;
    uint64_t refresh;
    std::string name;
  } cases[] = {
      {2'000, 42, "refresh-00042.png"},
      {99'999, 99'999, "refresh-99999.png"},
      {100'000, 1, "refresh-000001.png"},
      {100'000, 100'000, "refresh-100000.png"},
      {0, 0, "refresh-00000.png"},
      {std::numeric_limits<uint64_t>::max(), 7, "refresh-00000000000000000007.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefreshFileName(c.refresh, RefreshDigits(c.limit)), c.name) << c.limit;
  }
}

class OutputDirTest : public test_support::ScratchDirTest {
 protected:
  fs::path Out() const { return dir_ / "out"; }
  // The stream is a temporary, closed at the end of its statement, so the text is in the file
  // before the code under test looks at it.
  void Put(const std::string& name, const std::string& text = "earlier") {
    fs::create_directories(Out());
    std::ofstream(Out() / name) << text;
  }
  // Follows symlinks and keeps the permission bits with set-uid, set-gid and sticky, dropping the
  // file type. If stat fails, the zeroed struct gives mode 0.
  static mode_t Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
};

TEST_F(OutputDirTest, RemovesOnlyTheEarlierImagesThisRunCannotOverwriteAndCrashedTemporaries) {
  for (const char* name :
       {"refresh-00003.png", "refresh-00005.png", "refresh-00006.png", "refresh-000002.png",
        "refresh-00001.png.partial-a1b2c3", "text.txt.partial-a1b2c3", "notes.txt",
        "notes.txt.partial-a1b2c3", "refresh-0001.png", "refresh-00x01.png", "refresh-00000.png",
        "refresh-99999999999999999999.png"}) {
    Put(name);
  }
  // The link dangles, and 9 is past the limit of 5, so only its being a link can spare it.
  fs::create_symlink(dir_ / "elsewhere.png", Out() / "refresh-00009.png");
  OutputDir out;
  std::string error;
  ASSERT_TRUE(out.Prepare(Out(), 5, error)) << error;
  struct Case {
    const char* name;
    bool stays;
  } cases[] = {
      {"refresh-00003.png", true},    // this run writes it
      {"refresh-00005.png", true},    // the limit itself
      {"refresh-00006.png", false},   // past the limit
      {"refresh-000002.png", false},  // another run's naming
      {"refresh-00001.png.partial-a1b2c3", false},
      {"text.txt.partial-a1b2c3", false},
      {"notes.txt", true},  // the user's own
      {"notes.txt.partial-a1b2c3", true},
      {"refresh-0001.png", true},  // no capture names a file so
      {"refresh-00x01.png", true},
      {"refresh-00000.png", true},
      {"refresh-99999999999999999999.png", true},  // past any limit
      {"refresh-00009.png", true},                 // a symlink is never the capture's to remove
  };
  for (const Case& c : cases) {
    // symlink_status looks at the link itself; a plain exists would follow refresh-00009.png to
    // its absent target and report it gone.
    EXPECT_EQ(fs::exists(fs::symlink_status(Out() / c.name)), c.stays) << c.name;
  }

  // After a run that ended at refresh 3, the earlier images after it go too.
  ASSERT_TRUE(out.RemoveImagesAfter(3, error)) << error;
  // The bound is exclusive: 3 stays, while 5, which Prepare kept as within the limit, now goes.
  EXPECT_TRUE(fs::exists(Out() / "refresh-00003.png"));
  EXPECT_FALSE(fs::exists(Out() / "refresh-00005.png"));
  EXPECT_TRUE(fs::is_symlink(Out() / "refresh-00009.png"));
}

TEST_F(OutputDirTest, OutputsThatAreNotRegularFilesAreWrittenThroughNotRemoved) {
  fs::create_directories(Out());
  ASSERT_EQ(::mkfifo((Out() / "opl.vgm").c_str(), 0644), 0);
  std::ofstream(dir_ / "kept.wav") << "the user's";
  fs::create_symlink(dir_ / "kept.wav", Out() / "audio.wav");
  OutputDir out;
  std::string error;
  ASSERT_TRUE(out.Prepare(Out(), 5, error)) << error;
  EXPECT_TRUE(fs::is_fifo(Out() / "opl.vgm"));
  EXPECT_TRUE(fs::is_symlink(Out() / "audio.wav"));
  EXPECT_EQ(Read(dir_ / "kept.wav"), "the user's");

  // Written through the link: the link stays, its target takes the bytes.
  ASSERT_TRUE(out.WriteFile("audio.wav", Bytes("new"), error)) << error;
  // Replacing the name with a new file would lose the link and leave kept.wav with its old text,
  // so the two checks together show the write went through.
  EXPECT_TRUE(fs::is_symlink(Out() / "audio.wav"));
  EXPECT_EQ(Read(dir_ / "kept.wav"), "new");
}

TEST_F(OutputDirTest, AFolderWithAnOutputsNameIsRefusedByNameWithNothingRemoved) {
  // One fixed output name and one image within the limit of 5. Each pass clears the folder first,
  // since the refused directory is still there from the pass before.
  for (const char* name : {"text.txt", "refresh-00002.png"}) {
    fs::remove_all(Out());
    Put("refresh-00009.png");  // past the limit: would be removed
    fs::create_directories(Out() / name);
    OutputDir out;
    std::string error;
    EXPECT_FALSE(out.Prepare(Out(), 5, error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(Out() / name)) << name;
    // Image 9 would go in a successful Prepare, so its survival shows that the refusal comes
    // before any removal.
    EXPECT_TRUE(fs::exists(Out() / "refresh-00009.png")) << name;
  }
  // A folder of a name this run does not write is none of its business.
  fs::remove_all(Out());
  fs::create_directories(Out() / "refresh-00009.png");
  OutputDir out;
  std::string error;
  EXPECT_TRUE(out.Prepare(Out(), 5, error)) << error;
  EXPECT_TRUE(fs::is_directory(Out() / "refresh-00009.png"));
}

TEST_F(OutputDirTest, AnEarlierOutputKeepsItsModeWhenRewritten) {
  Put("text.txt");
  Put("refresh-00001.png");
  // The two modes differ, so no single default mode for new files could satisfy both checks at the
  // end.
  fs::permissions(Out() / "text.txt", fs::perms(0600));
  fs::permissions(Out() / "refresh-00001.png", fs::perms(0640));
  OutputDir out;
  std::string error;
  ASSERT_TRUE(out.Prepare(Out(), 5, error)) << error;
  ASSERT_TRUE(out.WriteFile("text.txt", Bytes("new"), error)) << error;
  const std::array<uint8_t, kScreenColumns * kScreenRows> frame{};
  // Refresh 1 under a limit of 5 is named refresh-00001.png, so this rewrites the earlier image.
  ASSERT_TRUE(out.WriteRefresh(1, frame, {}, error)) << error;
  EXPECT_EQ(Read(Out() / "text.txt"), "new");
  EXPECT_EQ(Mode(Out() / "text.txt"), 0600u);
  EXPECT_EQ(Mode(Out() / "refresh-00001.png"), 0640u);
}

TEST_F(OutputDirTest, ADanglingSymlinkAsTheFolderHasItsTargetMade) {
  // A relative target resolves from the link's own folder, so it means dir_/made/here; neither
  // level exists yet, and both have to be made.
  fs::create_symlink("made/here", dir_ / "link");
  OutputDir out;
  std::string error;
  ASSERT_TRUE(out.Prepare(dir_ / "link", 5, error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_TRUE(fs::is_directory(dir_ / "made/here"));
}

}  // namespace
}  // namespace host
