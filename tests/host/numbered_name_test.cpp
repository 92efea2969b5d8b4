// NumberedName: the first free PREFIX-NNNN.EXT in the current folder, what is taken and what is
// not.
#include "host/numbered_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_dir_test.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class NumberedNameTest : public test_support::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    was_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(was_);
    ScratchDirTest::TearDown();
  }
  fs::path was_;
};

// A file, a dangling link and a folder all hold their number; another program's prefix, another
// extension and a longer number do not.
TEST_F(NumberedNameTest, SkipsEveryNameThatIsThereAndOnlyThose) {
  const NumberedName png{"kyrn-intro", ".png"};
  EXPECT_EQ(png.FirstFree(), "kyrn-intro-0001.png");

  std::ofstream("kyrn-intro-0001.png") << "x";
  fs::create_symlink("nowhere", "kyrn-intro-0002.png");
  fs::create_directory("kyrn-intro-0003.png");
  std::ofstream("kyrn-intro-0004.mkv") << "x";
  std::ofstream("other-0004.png") << "x";
  std::ofstream("kyrn-intro-00004.png") << "x";
  EXPECT_EQ(png.FirstFree(), "kyrn-intro-0004.png");
  EXPECT_EQ((NumberedName{"kyrn-intro", ".mkv"}.FirstFree()), "kyrn-intro-0001.mkv");
}

TEST_F(NumberedNameTest, WhenEveryNumberIsTakenNoneIsGivenAndTheRangeIsSaid) {
  const NumberedName names{"tool", ".mkv", 3};
  for (int number = 1; number <= 3; ++number) std::ofstream(names.With(number)) << "x";
  EXPECT_EQ(names.FirstFree(), fs::path());
  EXPECT_EQ(names.AllTaken(), "tool-0001.mkv to tool-0003.mkv are all taken here");
  EXPECT_EQ((NumberedName{"kyrn-intro", ".png"}.AllTaken()),
            "kyrn-intro-0001.png to kyrn-intro-9999.png are all taken here");
}

}  // namespace
}  // namespace host
