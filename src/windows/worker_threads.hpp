// SPDX-License-Identifier: MIT
// Threads started once, at a job's start, and lent to each of its stages in turn.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace price_correlation {

/// A few threads that wait for tasks. Starting a thread can take some hundreds of µs,
/// so they are started once, all by the first of them while the caller goes on with its
/// own work, and then serve every stage of the job.
class worker_threads {
 public:
  /// Starts up to `count` threads in the background; the constructor returns at once.
  /// Where the system gives fewer, the tasks are done by those there are and the caller.
  explicit worker_threads(unsigned count);
  ~worker_threads();
  worker_threads(const worker_threads&) = delete;
  worker_threads& operator=(const worker_threads&) = delete;

  /// How many threads were asked for: the most that may join a task.
  [[nodiscard]] unsigned count() const noexcept { return count_; }

  /// What the threads do once they leave a task: wait for the next, or end, so that the
  /// job's last task need not wake them again to end them (a few hundred µs here).
  enum class then { wait, end };

  /// Runs own() on the calling thread, and task() on each thread of the pool that is
  /// free (or has started) before own() returns; returns once every call has returned.
  /// Neither may throw. However few threads join, own() must see the work done: the
  /// threads and the caller take their work from what they share until none is left.
  /// After a run that ends them, further runs are the caller's alone.
  void run(const std::function<void()>& task, const std::function<void()>& own,
           then after = then::wait);

  /// Lets the threads end where they wait, as a last task's would: further runs are the
  /// caller's alone. The destructor then only has to join them.
  void release() noexcept;

 private:
  // Starts `others` more threads, each to serve(0), then waits for tasks until the pool
  // ends and joins them.
  void serve(unsigned others);

  unsigned count_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a task to join, or the end
  std::condition_variable left_;  // every thread has left the task
  const std::function<void()>* task_ = nullptr;
  std::uint64_t round_ = 0;  // tasks handed out so far
  unsigned inside_ = 0;      // threads in the task
  bool ending_ = false;      // released: threads end where they wait
  bool last_task_ = false;   // the task handed out is the last: threads end as they leave it
  std::thread first_;
};

}  // namespace price_correlation
