// SPDX-License-Identifier: MIT
// Jobs taken in order from the pool's threads, never more than a bounded number ahead of
// the taker, who works too while the next result is not there.
#include "windows/ordered_pool.hpp"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace price_correlation {

void run_in_order(std::size_t jobs, worker_threads& pool,
                  const std::function<void(std::size_t)>& work,
                  const std::function<bool(std::size_t)>& take) {
  std::size_t const ahead = jobs_ahead_per_thread * (std::size_t{pool.count()} + 1);
  std::mutex mutex;
  std::condition_variable job_done;
  std::condition_variable job_taken;
  std::vector<bool> done(jobs, false);
  std::size_t next_job = 0;  // the next job a thread starts
  std::size_t taken = 0;     // jobs the taker has had
  bool stopping = false;

  auto const startable = [&] { return !stopping && next_job < jobs && next_job < taken + ahead; };
  // Starts the next job and does it, the lock let go meanwhile.
  auto const work_next = [&](std::unique_lock<std::mutex>& lock) {
    std::size_t const j = next_job++;
    lock.unlock();
    work(j);
    lock.lock();
    done[j] = true;
  };
  auto const worker = [&] {
    std::unique_lock lock{mutex};
    for (;;) {
      job_taken.wait(lock, [&] { return stopping || next_job >= jobs || startable(); });
      if (!startable()) return;
      work_next(lock);
      job_done.notify_one();  // only the taker waits for jobs done
    }
  };
  auto const taker = [&] {
    for (std::size_t j = 0; j < jobs; ++j) {
      {
        std::unique_lock lock{mutex};
        // Job j may not have started, where the threads are few or not yet up: the taker
        // does it, or the next not started, rather than wait idle.
        while (!done[j]) {
          if (startable()) {
            work_next(lock);
          } else {
            job_done.wait(lock);
          }
        }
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
      if (!go_on) return;
    }
  };
  pool.run(worker, taker, worker_threads::then::end);
}

}  // namespace price_correlation
