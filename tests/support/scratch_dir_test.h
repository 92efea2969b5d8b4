// For tests that work with real files and run the project's programs: a folder of the test's own
// under the system's temporary folder (removed after the test), files written into it, and a
// command run with its standard output and error caught.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

namespace test_support {

struct ToolRun {
  int code;  // the exit code; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests
    dir_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Writes `bytes` to `name` in the folder and returns the file's path.
  std::string Write(const std::string& name, std::span<const uint8_t> bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Runs `command` through the shell with its output caught in the folder.
  ToolRun RunCommand(const std::string& command) {
    const std::filesystem::path out = dir_ / ".stdout";
    const std::filesystem::path err = dir_ / ".stderr";
    const int status = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
  }

  std::filesystem::path dir_;
};

}  // namespace test_support
