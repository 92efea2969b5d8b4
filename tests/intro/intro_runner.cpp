/*
 * Runs the intro on a machine with a virtual clock and gathers what a monitor would show. While
 * Main runs, the retrace hook stores the frame and the DAC of each graphics-mode refresh; the exit
 * state and text lines are read once Run has returned. FirstDrawnRefresh then searches the stored
 * frames.
 */
#include "tests/intro/intro_runner.h"

#include <algorithm>

namespace intro_test {

namespace {
constexpr int kStoppedExitCode = 124;
}

RunResult RunIntro(const RunSetup& setup) {
  RunResult result;
  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.heap_size = setup.heap_size;
  config.error_output = [&](std::string_view text) { result.error_output += text; };
  platform::Machine machine(config);

  machine.OnRetraceStart([&](uint64_t) {
    if (machine.VideoMode() != intro::kGraphicsMode) return;
    // Tested before storing: with stop_after 310, the 311th graphics-mode retrace powers off and
    // 310 pictures remain.
    if (setup.stop_after && result.refreshes.size() >= *setup.stop_after) {
      machine.PowerOff(kStoppedExitCode);
    }
    const auto frame = machine.FrameBuffer();
    result.refreshes.push_back({{frame.begin(), frame.end()}, machine.DacSnapshot()});
    // The picture is already stored, so numbers start at 1 and a key pressed here cannot alter it.
    if (setup.at_refresh) setup.at_refresh(machine, result.refreshes.size());
  });
  if (setup.key_before_start) machine.PressKey(kSpaceKeyWord);

  // The Intro outlives Run: its player's exit hook runs after Main.
  intro::Intro program(machine, setup.logo.value_or(intro::LogoPixels(assets::LogoImage)));
  result.exit_code = machine.Run([&] {
    // An exit procedure of our own, chained in the usual way, to see the end from inside.
    const platform::CodeAddress previous = machine.ExitProc();
    // Copies previous, since the procedure can run after this lambda's locals are gone.
    machine.SetExitProc(machine.RegisterRoutine([&, previous] {
      machine.SetExitProc(previous);
      result.own_exit_procedure_ran = true;
      result.keys_waiting_at_exit = machine.BiosKeyWaiting(nullptr);
    }));
    program.Main();
  });

  result.exit_procedures_ran = machine.ExitProceduresRan();
  result.video_mode_at_end = machine.VideoMode();
  const auto text = machine.TextScreen();
  for (int row = 0; row < 25; ++row) {
    std::string line;
    for (int column = 0; column < 80; ++column)
      line += static_cast<char>(text[2 * (row * 80 + column)]);
    std::replace(line.begin(), line.end(), '\0', ' ');
    // On a blank row npos + 1 wraps to 0, which erases the whole line.
    line.erase(line.find_last_not_of(' ') + 1);
    result.text_lines.push_back(line);
  }
  return result;
}

// The index counts from 0; the list's size means nothing was drawn.
size_t FirstDrawnRefresh(const RunResult& run) {
  for (size_t i = 0; i < run.refreshes.size(); ++i) {
    const auto& frame = run.refreshes[i].frame;
    if (std::any_of(frame.begin(), frame.end(), [](uint8_t v) { return v != 0; })) return i;
  }
  return run.refreshes.size();
}

}  // namespace intro_test
