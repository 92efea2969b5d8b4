// tunec: compiles a score to a RAD 1.0 tune.
//   tunec SCORE OUTPUT        write OUTPUT (formats/safe_output.h: complete or not at all)
//   tunec --stats SCORE       print where the bytes go, also when the size does not match yet

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "formats/safe_output.h"
#include "tools/tunec/rad_writer.h"
#include "tools/tunec/score_compiler.h"

namespace {

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

int PrintStats(const std::string& score_path, const std::string& text) {
  const tunec::ParseResult parsed = tunec::ParseScore(text);
  if (!parsed.ok) {
    std::cerr << score_path << ":" << parsed.error.line << ": " << parsed.error.message << "\n";
    return 1;
  }
  const tunec::Tune& tune = parsed.tune;
  const auto bytes = tunec::WriteRad(tune);
  std::cout << "description " << tune.description.size() + (tune.has_description ? 1 : 0)
            << " bytes\n";
  int notes = 0;
  for (const auto& pattern : tune.patterns) {
    int lines = 0, entries = 0;
    for (const auto& events : pattern.lines) {
      lines += events.empty() ? 0 : 1;
      entries += static_cast<int>(events.size());
    }
    notes += entries;
    std::cout << "pattern " << pattern.number << " " << pattern.name << ": " << lines << " lines, "
              << entries << " entries, " << tunec::StoredPatternSize(pattern) << " bytes\n";
  }
  std::cout << "total " << bytes.size() << " bytes";
  if (tune.expected_size) {
    std::cout << " (size asks for " << *tune.expected_size << ": "
              << static_cast<int>(bytes.size()) - *tune.expected_size << ")";
  }
  std::cout << ", " << notes << " entries\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = "usage: tunec SCORE OUTPUT | tunec --stats SCORE\n";
  if (argc != 3) {
    std::cerr << usage;
    return 2;
  }
  const bool stats = std::string(argv[1]) == "--stats";
  const std::string score_path = stats ? argv[2] : argv[1];
  std::string text;
  if (!ReadText(score_path, text)) {
    std::cerr << "tunec: cannot read " << score_path << "\n";
    return 1;
  }
  if (stats) return PrintStats(score_path, text);

  const tunec::CompileResult result = tunec::CompileScore(text);
  if (!result.ok) {
    std::cerr << score_path << ":" << result.error.line << ": " << result.error.message << "\n";
    return 1;
  }
  std::string error;
  if (!formats::WriteFileSafely(argv[2], result.bytes, error)) {
    std::cerr << "tunec: " << error << "\n";
    return 1;
  }
  return 0;
}
