// Writes the refresh images on worker threads: a refresh's PNG costs far more to compress than
// the machine takes to run one refresh, so the snapshots queue up and several cores encode them.
// The images are the same bytes whatever the number of threads; only the order in which the files
// appear differs.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/record/capture_output.h"

namespace host {

class RefreshWriter {
 public:
  // `threads` of 0 takes one per host core. Throws std::system_error when one cannot start.
  RefreshWriter(OutputDir& out, unsigned threads = 0);
  ~RefreshWriter();
  RefreshWriter(const RefreshWriter&) = delete;
  RefreshWriter& operator=(const RefreshWriter&) = delete;

  // Takes a copy of the snapshot; waits while many are still queued.
  void Add(uint64_t refresh, std::span<const uint8_t> frame_buffer,
           const std::array<uint8_t, platform::VgaDac::kBytes>& dac);
  // Whether a write has failed so far (the caller may stop early).
  bool Failed();
  // Waits until every queued image is written. False, with the first failure, if any failed.
  bool Finish(std::string& error);

 private:
  struct Job {
    uint64_t refresh;
    std::vector<uint8_t> frame;
    std::array<uint8_t, platform::VgaDac::kBytes> dac;
  };
  void Work();

  OutputDir& out_;
  std::mutex mutex_;
  std::condition_variable job_ready_;
  std::condition_variable room_free_;
  std::deque<Job> queue_;
  size_t max_queued_ = 0;
  bool closing_ = false;
  std::string first_error_;
  std::vector<std::thread> workers_;
};

}  // namespace host
