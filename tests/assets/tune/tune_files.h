// Reads the committed score and tune from the source tree.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tune_test {

inline std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(KYRN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> ReadTune() {
  const std::string text = ReadSourceFile("assets/tune.rad");
  return {text.begin(), text.end()};
}

}  // namespace tune_test
