// The real-time run, the same for every program that a user watches or hears as it happens (the
// intro in a window or a terminal): signals, SDL's process-wide settings, the machine
// with the real clock on this host, the default audio device, the program on a thread of its own
// and the front end's input loop on the calling thread, and the order in which it all ends.
//
// Use it in this order: construct it first (before any other thread), CreateMachine, OpenAudio
// (optional), open the front end, Run, close the front end, then ReportFatalError.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/audio/audio_output.h"
#include "host/live_front_end.h"
#include "host/signal_watcher.h"
#include "platform/machine.h"

namespace host {

class RealTimeRunner {
 public:
  // SIGINT, SIGTERM, SIGHUP or SIGQUIT from outside: called on the watcher's thread with the
  // machine while a run is going on (else null).
  using SignalHandler = std::function<void(int signal_number, platform::Machine* running)>;

  // Blocks the signals for the watcher (so the constructor must come before any other thread),
  // keeps SDL's log off standard error and its signal handlers out.
  explicit RealTimeRunner(SignalHandler on_signal);
  ~RealTimeRunner();  // closes the audio device and SDL
  RealTimeRunner(const RealTimeRunner&) = delete;
  RealTimeRunner& operator=(const RealTimeRunner&) = delete;

  // The machine with the real clock, wired to this host's files and time of day. Its run time's
  // fatal-error report is kept for ReportFatalError, so that it reaches a terminal given back.
  platform::Machine& CreateMachine(platform::MachineConfig config);

  // Opens the default audio device for the machine's music. False, with SDL's reason (perhaps
  // empty), when there is none.
  bool OpenAudio(std::string& reason,
                 AudioOutput::Buffering buffering = AudioOutput::Buffering::kWithPicture);
  bool HasAudio() const { return audio_ != nullptr; }
  // From a chip write to its sound at the ear, as the audio path is built; 0 without audio.
  double AudioLatencyMs() const { return audio_ != nullptr ? audio_->LatencyMs() : 0; }

  // Runs `main` on a program thread of its own with `front_end` attached, takes the front end's
  // input on this thread until the program has ended, lets the last sound be heard, and closes
  // the audio device. Returns the program's exit code.
  int Run(LiveFrontEnd& front_end, std::function<void()> main);

  // Writes the run time's fatal-error report, if there was one, as one line on standard error.
  void ReportFatalError() const;

 private:
  SignalHandler on_signal_;
  std::atomic<platform::Machine*> running_{nullptr};
  SignalWatcher signals_;
  std::string fatal_report_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<AudioOutput> audio_;
};

}  // namespace host
