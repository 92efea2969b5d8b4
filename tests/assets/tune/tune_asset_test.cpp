// The committed tune is exactly what its score compiles to.

#include <gtest/gtest.h>

#include "tests/assets/tune/tune_files.h"
#include "tools/tunec/score_compiler.h"

namespace {

TEST(TuneAsset, ScoreCompilesToTheCommittedTuneByteForByte) {
  const std::string score = tune_test::ReadSourceFile("assets/tune/tune.score");
  // ReadSourceFile returns an empty string for an unreadable file, which would otherwise reach the
  // compiler as a score.
  ASSERT_FALSE(score.empty());
  const tunec::CompileResult result = tunec::CompileScore(score);
  ASSERT_TRUE(result.ok) << "tune.score:" << result.error.line << ": " << result.error.message;

  const std::vector<std::uint8_t> committed = tune_test::ReadTune();
  // The loop indexes both vectors with one counter, so their sizes must match first.
  ASSERT_EQ(result.bytes.size(), committed.size());
  for (std::size_t i = 0; i < committed.size(); ++i) {
    ASSERT_EQ(result.bytes[i], committed[i]) << "first difference at byte " << i;
  }
}

}  // namespace
