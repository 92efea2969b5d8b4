// The intro's command line: what the parser takes and refuses, and that --help (the source of the
// manual page) names exactly the options the parser knows.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/window/sdl_keys.h"
#include "tools/intro/intro_options.h"

namespace {

using intro_tool::IntroOptions;
using intro_tool::ParseIntroOptions;

// Feeds argument lists, without a program name, to ParseIntroOptions and checks the options or the
// error text it leaves. Two tests walk tables of accepted and refused lists; the third takes
// option names out of the help text and runs them through the same parser. Each case starts from a
// fresh IntroOptions, so nothing carries over from the one before.
struct Accepted {
  std::vector<std::string> arguments;
  IntroOptions expected;
};

TEST(IntroOptions, TakesEachOptionAndItsValue) {
  const auto with = [](auto set) {
    IntroOptions options;
    set(options);
    return options;
  };
  const std::vector<Accepted> cases = {
      {{}, {}},
      {{"--fullscreen"}, with([](IntroOptions& o) { o.fullscreen = true; })},
      {{"--square-pixels"}, with([](IntroOptions& o) { o.square_pixels = true; })},
      {{"--mute", "--terminal"}, with([](IntroOptions& o) { o.mute = o.terminal = true; })},
      {{"--scale", "1"}, with([](IntroOptions& o) { o.scale = 1; })},
      {{"--scale=16"}, with([](IntroOptions& o) { o.scale = 16; })},
      {{"-h"}, with([](IntroOptions& o) { o.help = true; })},
      {{"--help"}, with([](IntroOptions& o) { o.help = true; })},
      {{"--version"}, with([](IntroOptions& o) { o.version = true; })},
      {{"--"}, {}},
      {{"--mute", "--"}, with([](IntroOptions& o) { o.mute = true; })},
  };
  for (const Accepted& c : cases) {
    IntroOptions options;
    std::string error;
    ASSERT_TRUE(ParseIntroOptions(c.arguments, options, error)) << error;
    EXPECT_EQ(options.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(options.square_pixels, c.expected.square_pixels);
    EXPECT_EQ(options.scale, c.expected.scale);
    EXPECT_EQ(options.mute, c.expected.mute);
    EXPECT_EQ(options.terminal, c.expected.terminal);
    EXPECT_EQ(options.help, c.expected.help);
    EXPECT_EQ(options.version, c.expected.version);
  }
}

TEST(IntroOptions, RefusesWithAOneLineReason) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--scale"}, "--scale needs a number"},
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 16, not '0'"},
      {{"--scale=17"}, "--scale takes a whole number from 1 to 16, not '17'"},
      {{"--scale", "3x"}, "--scale takes a whole number from 1 to 16, not '3x'"},
      {{"--scale="}, "--scale takes a whole number from 1 to 16, not ''"},
      {{"--versions"}, "unknown option '--versions'"},
      {{"-v"}, "unknown option '-v'"},
      {{"-"}, "extra operand '-'"},
      {{"tune.rad"}, "extra operand 'tune.rad'"},
      {{"--", "--mute"}, "extra operand '--mute'"},
      {{"--mute", "--", "tune.rad"}, "extra operand 'tune.rad'"},
      {{"--", "--"}, "extra operand '--'"},
      // What the user typed is shown with its control characters escaped, never sent raw.
      {{"--x\x1b[2J"}, "unknown option '--x\\033[2J'"},
      {{"a\x1b]2;T\x07"}, "extra operand 'a\\033]2;T\\007'"},
      {{"--", "\x1b[31m"}, "extra operand '\\033[31m'"},
      {{"--scale", "2\x1b[31m"}, "--scale takes a whole number from 1 to 16, not '2\\033[31m'"},
  };
  for (const auto& [arguments, reason] : cases) {
    IntroOptions options;
    std::string error;
    EXPECT_FALSE(ParseIntroOptions(arguments, options, error)) << arguments[0];
    EXPECT_EQ(error, reason);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// Every option the help lists is one the parser takes, and the help lists each option the parser
// takes, so the manual page made from the help cannot drift from the program.
TEST(IntroOptions, TheHelpListsExactlyTheOptionsTheParserTakes) {
  const std::string help = intro_tool::kHelp;
  // Matches a line indented by two spaces: an optional "-h, ", the long name, then " N" if the
  // option takes a number. Group 2 is the name and group 3 tells whether a value is needed.
  const std::regex option_line(R"(\n  (-h, )?(--[a-z-]+)( N)?)");
  std::set<std::string> listed;
  for (std::sregex_iterator it(help.begin(), help.end(), option_line), end; it != end; ++it) {
    const std::string name = (*it)[2];
    listed.insert(name);
    std::vector<std::string> arguments = {name};
    // Any number from 1 to 16 would do; without one, the parser would refuse --scale.
    if ((*it)[3].matched) arguments.push_back("2");
    IntroOptions options;
    std::string error;
    EXPECT_TRUE(ParseIntroOptions(arguments, options, error)) << name << ": " << error;
  }
  const std::set<std::string> known = {"--fullscreen", "--square-pixels", "--scale",  "--mute",
                                       "--terminal",   "--help",          "--version"};
  // The loop only proves that listed options are accepted. This comparison also catches one
  // missing from the help, so a new option must be added to both the help and this set.
  EXPECT_EQ(listed, known);
  EXPECT_TRUE(help.starts_with("Usage: kyrn-intro ")) << "help2man reads the synopsis from here";
  EXPECT_NE(help.find("\nExit status:\n"), std::string::npos);
}

// The help's keys are the chords the window acts on, each named as it is pressed; of the two
// recording chords the one every display passes on comes first (under X, Ctrl+Alt+F5 switches to
// console 5 and never reaches the window).
TEST(IntroOptions, TheHelpNamesTheWindowsOwnKeysWorkingChordsFirst) {
  using Kind = host::SdlKeyAction::Kind;
  struct HostKey {
    std::string name;
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    uint16_t modifiers;
    Kind kind;
  };
  const std::vector<HostKey> keys = {
      {"Ctrl+Break", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, Kind::kCtrlBreak},
      {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, Kind::kToggleFullscreen},
      {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, Kind::kToggleFullscreen},
      {"Ctrl+F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL, Kind::kScreenshot},
      {"Ctrl+Shift+F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LSHIFT, Kind::kToggleRecording},
      {"Ctrl+Alt+F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LALT, Kind::kToggleRecording},
  };
  const std::string help = intro_tool::kHelp;
  const size_t keys_start = help.find("\nKeys:\n");
  ASSERT_NE(keys_start, std::string::npos);
  const std::string key_list = help.substr(keys_start, help.find("\n\n", keys_start) - keys_start);
  for (const HostKey& key : keys) {
    EXPECT_EQ(host::ActionForSdlKey(key.keycode, key.scancode, key.modifiers).kind, key.kind)
        << key.name;
    EXPECT_NE(key_list.find(key.name), std::string::npos) << key.name << " is not in the help";
  }
  EXPECT_NE(key_list.find("\n  Ctrl+Shift+F5 "), std::string::npos)
      << "the recording key that works everywhere has its own line";
  EXPECT_LT(key_list.find("Ctrl+Shift+F5"), key_list.find("Ctrl+Alt+F5"));
}

}  // namespace
