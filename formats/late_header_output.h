// An output whose header holds fields known only once everything after it has been written (a
// WAV's sizes, a VGM's offsets, when the run's length is not known in advance), written as it
// comes so that it is never held in memory:
//   - a file (a new path, a regular file, a symlink to either: ReplacesWholeFile): the safe
//     writer's temporary is opened at once, room is left for the header, the rest follows it,
//     and Finish writes the header over the room (a longer header moves the rest up);
//   - a stream written in place (a FIFO, a device): it is opened only by Finish, so that it gets
//     the file whole, header first, when the writer gets there, as a file made at the end would
//     be, and a FIFO's reader is not waited for before then. Meanwhile the rest spills to an
//     unlinked temporary file in the output's folder, gone with the process whatever ends it.
// Every rule of formats/safe_output.h holds: a file appears complete or not at all, a write-
// protected one is refused at Open, a temporary is removed on a signal.
//
//   formats::LateHeaderOutput out;
//   if (!out.Open(path, 44, error)) return false;
//   out.Write(samples) ...;
//   if (!out.Finish(header, error) || !out.output().Commit(error)) return false;
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "formats/safe_output.h"

namespace formats {

class LateHeaderOutput {
 public:
  LateHeaderOutput() = default;
  ~LateHeaderOutput();
  LateHeaderOutput(const LateHeaderOutput&) = delete;
  LateHeaderOutput& operator=(const LateHeaderOutput&) = delete;

  // `room`: the usual size of the header, left free at the start of a file. False, with a
  // one-line reason ("PATH: REASON").
  bool Open(const std::filesystem::path& path, size_t room, std::string& error);
  // What follows the header, in order.
  void Write(std::span<const uint8_t> bytes);
  // Puts `header` (at least `room` bytes) in front of what was written: on a file over the room,
  // on a stream in place first, then the spilled rest. The output is then ready to commit. False,
  // with a one-line reason.
  bool Finish(std::span<const uint8_t> header, std::string& error);

  // The output itself, for Commit or CommitTogether once Finish has succeeded.
  SafeOutput& output() { return out_; }

 private:
  void Spill(std::span<const uint8_t> bytes);
  bool SpillOut(std::string& error);
  std::string Failure(int error_number) const;

  std::filesystem::path path_;
  size_t room_ = 0;
  SafeOutput out_;
  int spill_fd_ = -1;  // the unlinked temporary, for a stream in place
  int spill_error_ = 0;
  std::vector<uint8_t> spill_block_;
};

}  // namespace formats
