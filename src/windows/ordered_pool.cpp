// SPDX-License-Identifier: MIT
// A fixed pool of threads taking jobs in order, never more than a bounded number ahead
// of the taker.
#include "windows/ordered_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace price_correlation {

void run_in_order(std::size_t jobs, unsigned threads, const std::function<void(std::size_t)>& work,
                  const std::function<bool(std::size_t)>& take) {
  if (threads <= 1 || jobs <= 1) {
    for (std::size_t j = 0; j < jobs; ++j) {
      work(j);
      if (!take(j)) return;
    }
    return;
  }
  std::size_t const ahead = jobs_ahead_per_thread * static_cast<std::size_t>(threads);
  std::mutex mutex;
  std::condition_variable job_done;
  std::condition_variable job_taken;
  std::vector<bool> done(jobs, false);
  std::size_t next_job = 0;  // the next job a thread starts
  std::size_t taken = 0;     // jobs the taker has had
  bool stopping = false;

  auto const worker = [&] {
    std::unique_lock lock{mutex};
    for (;;) {
      job_taken.wait(lock,
                     [&] { return stopping || next_job >= jobs || next_job < taken + ahead; });
      if (stopping || next_job >= jobs) return;
      std::size_t const j = next_job++;
      lock.unlock();
      work(j);
      lock.lock();
      done[j] = true;
      job_done.notify_one();  // only the taker waits for jobs done
    }
  };
  std::vector<std::thread> pool;
  unsigned const count = static_cast<unsigned>(std::min<std::size_t>(threads, jobs));
  pool.reserve(count);
  for (unsigned t = 0; t < count; ++t) pool.emplace_back(worker);
  for (std::size_t j = 0; j < jobs; ++j) {
    {
      std::unique_lock lock{mutex};
      job_done.wait(lock, [&] { return static_cast<bool>(done[j]); });
    }
    bool const go_on = take(j);
    bool wake_all = false;
    {
      std::lock_guard lock{mutex};
      taken = j + 1;
      if (!go_on) stopping = true;
      wake_all = stopping || next_job >= jobs;
    }
    // One taken job lets one more start: one thread is woken, not all of them, until
    // every job has started and the threads waiting are to end.
    if (wake_all) {
      job_taken.notify_all();
    } else {
      job_taken.notify_one();
    }
    if (!go_on) break;
  }
  for (std::thread& thread : pool) thread.join();
}

}  // namespace price_correlation
