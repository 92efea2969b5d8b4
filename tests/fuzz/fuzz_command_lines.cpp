// The command-line parsers of tuneplay, intro-capture and the intro's front end over arbitrary
// argument lists (the input split at its 0 bytes): a refusal is one line naming the fault, and what
// is accepted keeps to the ranges the programs rely on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/capture_options.h"
#include "tools/intro/intro_options.h"
#include "tools/tuneplay/tuneplay_options.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s: %s\n", what, detail.c_str());
  std::abort();
}

// The reason quotes the argument it refuses; only an argument with a line end in it may bring one.
void CheckRefusal(const char* program, const std::string& error, bool argument_has_line_end) {
  if (error.empty()) Fail(program, "refused without a reason");
  if (!argument_has_line_end && error.find('\n') != std::string::npos) {
    Fail(program, "a reason of more than one line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (size == 0) args.clear();
  bool line_end = false;
  for (const std::string& arg : args) line_end = line_end || arg.find('\n') != std::string::npos;

  tuneplay::Options options;
  std::string error;
  if (!tuneplay::ParseOptions(args, options, error)) {
    CheckRefusal("tuneplay", error, line_end);
  } else if (!options.help && !options.version) {
    // An empty argument is a FILE like any other (the open names it and fails, as cat and ls
    // do); what counts is that one is there and that the single-tune modes take the first.
    if (options.files.empty()) Fail("tuneplay", "accepted without a FILE");
    if (options.file != options.files.front()) Fail("tuneplay", "the FILE is not the first one");
    if (options.offset < 0 || options.size < 0) Fail("tuneplay", "a negative offset or size");
    if (options.ticks && options.play_ms) Fail("tuneplay", "both --ticks and --seconds");
    if (options.play_ms && *options.play_ms > 86'400'000) Fail("tuneplay", "over a day");
  }

  host::CaptureOptions capture;
  error.clear();
  if (!host::ParseCaptureOptions(args, capture, error)) {
    CheckRefusal("intro-capture", error, line_end);
  } else if (!capture.help && !capture.version && capture.out_dir.empty()) {
    Fail("intro-capture", "accepted without an OUTDIR");
  }

  intro_tool::IntroOptions front_end;
  error.clear();
  if (!intro_tool::ParseIntroOptions(args, front_end, error)) {
    CheckRefusal("intro", error, line_end);
  } else if (front_end.scale < 1 || front_end.scale > intro_tool::kMaxScale) {
    Fail("intro", "a scale out of range: " + std::to_string(front_end.scale));
  }
  return 0;
}
