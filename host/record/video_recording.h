// Recording from a real-time front end: what the window shows and plays, from the moment the user
// starts it until they stop it, to a lossless .mkv (formats/video_writer.h) in the current folder.
//
// The real-time runner's refreshes are the ones the machine made, so the file gets every refresh
// in mode 0x13 exactly once, at its emulated time, however the host's display kept up; the sound
// is the chip's native samples over the same span. Until a recording starts the program's thread
// only keeps the chip's writes (16 bytes each, about 16 KB a second of music); at the start a
// chip of the recording's own plays them all from power-on, so that the recording goes on from
// the chip's exact state, and is dropped again at the stop. While recording the program's thread
// only copies the picture and the chip writes into a queue; the recording's thread renders the
// chip and encodes, so a slow encoder never holds up the intro.
//
// One line on standard error when a recording starts and when it stops, with the file's name.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/video_writer.h"
#include "host/record/video_front_end.h"
#include "platform/machine.h"
#include "platform/vga_dac.h"

namespace host {

class VideoRecording {
 public:
  // `name_file` gives the file for a new recording, or empty when there is none (it says why
  // itself); `report` takes the lines.
  VideoRecording(std::function<std::filesystem::path()> name_file,
                 std::function<void(const std::string&)> report);
  // Ends a recording still running at the last refresh seen and waits for the file.
  ~VideoRecording();
  VideoRecording(const VideoRecording&) = delete;
  VideoRecording& operator=(const VideoRecording&) = delete;

  // Host thread: starts a recording at the next refresh, or stops the one running there.
  void Toggle();
  // Host thread: waits until every refresh handed over so far is written (tests).
  void Flush();

  // Program thread, from the front end's own OnRefresh and OnOplWrite.
  void OnRefresh(const platform::Machine& machine, uint64_t refresh);
  void OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time);

 private:
  struct Write {
    platform::EmuTime time = 0;
    uint8_t reg = 0;
    uint8_t value = 0;
  };
  struct Event {
    enum class Kind : uint8_t { kWrite, kRefresh, kStart, kStop };
    Kind kind = Kind::kWrite;
    uint64_t refresh = 0;  // kRefresh, kStart, kStop
    Write write;           // kWrite
    struct Picture {
      std::vector<uint8_t> pixels;
      std::array<uint8_t, platform::VgaDac::kBytes> dac;
    };
    std::unique_ptr<Picture> picture;  // kRefresh in mode 0x13
    // kStart, kStop: the writes kept since the last hand-over (a deque costs an allocation even
    // empty, and most events are writes).
    std::unique_ptr<std::deque<Write>> writes;
  };
  void Push(Event event);
  void Work();
  void Handle(Event& event);
  void Start(uint64_t refresh);
  void Stop(platform::EmuTime end);

  std::function<std::filesystem::path()> name_file_;
  std::function<void(const std::string&)> report_;

  std::atomic<bool> wanted_{false};  // the user's last toggle (host thread)
  bool recording_ = false;           // program thread: what was last handed over
  uint64_t last_refresh_ = 0;        // program thread
  // Program thread: the writes made while not recording, in blocks (never copied as it grows).
  std::deque<Write> kept_;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable drained_;
  std::deque<Event> queue_;
  bool busy_ = false;
  bool closing_ = false;

  // The worker's own.
  std::vector<Write> history_;         // every write of the run handed over, in order
  std::unique_ptr<RunningChip> chip_;  // while recording: the chip from power-on
  std::unique_ptr<formats::VideoWriter> writer_;
  std::filesystem::path file_;
  std::thread worker_;
};

}  // namespace host
