// The run time: the ends of a program and the exit-procedure chain, console output with its
// break path, Delay and Idle, the random generator, and rounding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emu_time.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Row `row` of the text screen as characters, trailing blanks dropped.
std::string TextRow(const Machine& m, int row) {
  std::string line;
  for (int column = 0; column < 80; ++column) line += char(m.TextScreen()[2 * (80 * row + column)]);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// A chain of three exit procedures, each saving the head it found and putting it back when it
// runs, as the program's own exit procedures do.
struct Chain {
  Machine& m;
  std::vector<std::string> ran;
  void Add(
      const std::string& name, std::function<void()> body = [] {}) {
    auto saved = std::make_shared<CodeAddress>(m.ExitProc());
    m.SetExitProc(m.RegisterRoutine([this, name, saved, body] {
      m.SetExitProc(*saved);
      ran.push_back(name);
      body();
    }));
  }
};

TEST(ProgramEnd, EveryEndRunsTheExitChainNewestFirst) {
  struct Case {
    const char* name;
    std::function<void(Machine&)> end;
    int code;
  };
  const Case cases[] = {
      {"main returns", [](Machine&) {}, 0},
      {"Halt", [](Machine& m) { m.Halt(3); }, 3},
      {"fatal heap error", [](Machine& m) { m.GetMem(70'000); }, 203},
      {"console break",
       [](Machine& m) {
         m.PressCtrlBreak();
         m.ConsoleWrite("x");
       },
       255},
  };
  for (const Case& c : cases) {
    MachineConfig config;
    config.error_output = [](std::string_view) {};
    Machine m(config);
    Chain chain{m, {}};
    const int code = m.Run([&] {
      chain.Add("first");
      chain.Add("second");
      chain.Add("third");
      c.end(m);
    });
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(chain.ran, (std::vector<std::string>{"third", "second", "first"})) << c.name;
    EXPECT_TRUE(m.ExitProc().IsNull()) << c.name;
    EXPECT_TRUE(m.ExitProceduresRan()) << c.name;
  }
}

TEST(ProgramEnd, HaltInAnExitProcedureSetsTheCodeAndTheChainGoesOn) {
  Machine m;
  Chain chain{m, {}};
  const int code = m.Run([&] {
    chain.Add("first");
    chain.Add("halts", [&] { m.Halt(9); });
  });
  EXPECT_EQ(code, 9);
  EXPECT_EQ(chain.ran, (std::vector<std::string>{"halts", "first"}));
}

TEST(ProgramEnd, PowerOffEndsAtOnceWithoutExitProcedures) {
  Machine m;
  Chain chain{m, {}};
  m.ScheduleAt(5'000'000, [&] { m.PowerOff(77); });
  bool after = false;
  const int code = m.Run([&] {
    chain.Add("first");
    m.Delay(10);
    after = true;
  });
  EXPECT_EQ(code, 77);
  EXPECT_FALSE(after);
  EXPECT_TRUE(chain.ran.empty());
  EXPECT_FALSE(m.ExitProceduresRan());
}

TEST(Console, TeletypeWritesCarriageReturnLineFeedAndScrolls) {
  Machine m;
  m.ConsoleWrite("abc\rX\nnext");
  EXPECT_EQ(TextRow(m, 0), "Xbc");
  EXPECT_EQ(TextRow(m, 1), " next");  // LF keeps the column
  EXPECT_EQ(m.TextScreen()[1], 0x07);
  m.ConsoleWrite("\b\bZ\r\n");
  EXPECT_EQ(TextRow(m, 1), " neZt");
  for (int i = 2; i <= 25; ++i) m.ConsoleWrite("line " + std::to_string(i) + "\r\n");
  // 26 lines written, the cursor below the last: the screen has scrolled twice.
  EXPECT_EQ(TextRow(m, 0), "line 2");
  EXPECT_EQ(TextRow(m, 23), "line 25");
  EXPECT_EQ(TextRow(m, 24), "");
  EXPECT_EQ(m.Memory(0x40, 0x50, 2)[1], 24);
  m.ConsoleWrite(std::string(81, '#'));  // wraps at column 80
  EXPECT_EQ(TextRow(m, 23), std::string(80, '#'));
  EXPECT_EQ(TextRow(m, 24), "#");
}

TEST(Console, AfterCtrlBreakTheLineIsWrittenThenCaretCAndTheProgramEnds) {
  Machine m;
  bool returned = false;
  const int code = m.Run([&] {
    m.BiosSetVideoMode(0x03);
    m.PressCtrlBreak();
    m.ConsoleWrite("Loader by Velkoran - KyRN '96\r\n");
    returned = true;
  });
  EXPECT_EQ(code, 255);
  EXPECT_FALSE(returned);
  EXPECT_EQ(TextRow(m, 0), "Loader by Velkoran - KyRN '96");
  EXPECT_EQ(TextRow(m, 1), "^C");
  EXPECT_EQ(m.Memory(0x40, 0x50, 2)[1], 2);
  EXPECT_EQ(m.Memory(0x40, 0x71, 1)[0] & 0x80, 0);  // the break state is used up
}

TEST(Delay, WaitsTheEmulatedMillisecondsWhileInterruptsGoOn) {
  Machine m;
  EmuTime before = 0, after = 0;
  m.Run([&] {
    before = m.Now();
    m.Delay(1'000);
    after = m.Now();
  });
  EXPECT_EQ(after - before, 1'000'000'000u);
  EXPECT_EQ(m.InterruptsDelivered(), 18u);
}

// A program that looks for keys between delays (a player's main line) waits for its delays
// alone: the key check after a delay is no repeat that waits for a key (nor for the next event).
TEST(Delay, AKeyCheckBetweenDelaysDoesNotWait) {
  Machine m;
  EmuTime before = 0, after = 0;
  m.Run([&] {
    before = m.Now();
    for (int i = 0; i < 50; ++i) {
      m.Delay(20);
      EXPECT_FALSE(m.BiosKeyWaiting(nullptr));
    }
    after = m.Now();
  });
  EXPECT_EQ(after - before, 1'000'000'000u);
}

// Idle, a HLT with a time limit: the main line wakes with the timer's tick or a key, at the
// latest when the limit is up, and a key check after it does not wait either.
TEST(Idle, EndsAtTheNextTickAKeyOrTheLimit) {
  constexpr EmuTime kTick = 54'925'494;  // 65,536 PIT clocks at 1,193,182 Hz
  Machine m;
  std::vector<EmuTime> idled;
  std::vector<uint64_t> interrupts;
  m.Run([&] {
    auto idle = [&](uint16_t most_ms) {
      idled.push_back(m.Idle(most_ms));
      interrupts.push_back(m.InterruptsDelivered());
    };
    idle(100);  // the first tick
    idle(100);  // the next
    idle(10);   // the limit comes first
    m.ScheduleAt(m.Now() + 5 * kNsPerMs, [&] { m.PressKey(0x3920); });
    idle(100);  // the key
    idle(100);  // still waiting in the buffer: at once
    EXPECT_EQ(m.BiosReadKey(), 0x3920);
    EXPECT_FALSE(m.BiosKeyWaiting(nullptr));
  });
  ASSERT_EQ(idled.size(), 5u);
  EXPECT_NEAR(static_cast<double>(idled[0]), kTick, 1e3);
  EXPECT_NEAR(static_cast<double>(idled[1]), kTick, 1e3);
  EXPECT_EQ(idled[2], 10 * kNsPerMs);
  EXPECT_EQ(idled[3], 5 * kNsPerMs);
  EXPECT_EQ(idled[4], 0u);
  EXPECT_EQ(interrupts, (std::vector<uint64_t>{1, 2, 2, 2, 2}));
}

TEST(Random, TurboPascalsGeneratorFromTheTimeOfDay) {
  // 12:34:56.78 gives RandSeed 0x384E'0C22 (DX = 56, 78; CX = 12, 34).
  MachineConfig config;
  config.start_time_of_day_ms = ((12 * 60 + 34) * 60 + 56) * 1000 + 780;
  Machine a(config), b(config);
  a.Randomize();
  b.Randomize();
  uint32_t seed = 0x384E'0C22;
  for (int i = 0; i < 5; ++i) {
    seed = seed * 134'775'813u + 1;
    const uint16_t expected = static_cast<uint16_t>((uint64_t{seed} * 320) >> 32);
    EXPECT_EQ(a.Random(320), expected);
    EXPECT_EQ(b.Random(320), expected);
  }
  EXPECT_EQ(a.Random(0), 0);
  for (int i = 0; i < 1'000; ++i) EXPECT_LT(a.Random(7), 7);
}

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
  const std::pair<double, int32_t> cases[] = {{0.5, 1},   {-0.5, -1},  {1.49, 1}, {2.5, 3},
                                              {-2.5, -3}, {-1.51, -2}, {0.0, 0},  {159.5, 160}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfAway(value), rounded) << value;
}

}  // namespace
}  // namespace platform
