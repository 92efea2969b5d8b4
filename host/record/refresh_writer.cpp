/*
 * A bounded queue between the thread that hands over snapshots and a pool of workers that write
 * them out. Add sleeps on room_free_ while the queue is full, Work sleeps on job_ready_ while it
 * is empty, and mutex_ guards the queue, closing_ and first_error_. Add belongs before Finish,
 * which joins the workers.
 */
#include "host/record/refresh_writer.h"

#include <algorithm>

#include "host/thread_name.h"

namespace host {

RefreshWriter::RefreshWriter(OutputDir& out, unsigned threads) : out_(out) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Four waiting jobs per worker: 8 threads allow 32 queued frame copies, besides those being
  // written.
  max_queued_ = 4 * threads;
  try {
    for (unsigned i = 0; i < threads; ++i) {
      workers_.emplace_back([this] {
        NameThisThread("refresh-writer");
        Work();
      });
    }
  } catch (...) {
    // A writer that could not start (no memory for its stack): the ones already running are
    // stopped, since a running std::thread destroyed unjoined ends the process.
    std::string ignored;
    Finish(ignored);
    throw;
  }
}

RefreshWriter::~RefreshWriter() {
  std::string ignored;
  Finish(ignored);
}

void RefreshWriter::Add(uint64_t refresh, std::span<const uint8_t> frame_buffer,
                        const std::array<uint8_t, platform::VgaDac::kBytes>& dac) {
  // Copied before the lock is taken, so that the workers are not held up meanwhile.
  Job job{refresh, {frame_buffer.begin(), frame_buffer.end()}, dac};
  std::unique_lock lock(mutex_);
  room_free_.wait(lock, [this] { return queue_.size() < max_queued_; });
  queue_.push_back(std::move(job));
  job_ready_.notify_one();
}

bool RefreshWriter::Failed() {
  std::lock_guard lock(mutex_);
  return !first_error_.empty();
}

bool RefreshWriter::Finish(std::string& error) {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  job_ready_.notify_all();
  for (std::thread& worker : workers_) {
    // The check lets the destructor call Finish again after the caller has.
    if (worker.joinable()) worker.join();
  }
  std::lock_guard lock(mutex_);
  if (first_error_.empty()) return true;
  error = first_error_;
  return false;
}

void RefreshWriter::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      job_ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      // Testing the queue and not closing_ gets the jobs queued before the close written too.
      if (queue_.empty()) return;  // closing and nothing left
      job = std::move(queue_.front());
      queue_.pop_front();
      room_free_.notify_one();
    }
    std::string error;
    if (!out_.WriteRefresh(job.refresh, job.frame, job.dac, error)) {
      std::lock_guard lock(mutex_);
      if (first_error_.empty()) first_error_ = error;
    }
  }
}

}  // namespace host
