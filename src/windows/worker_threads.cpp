// SPDX-License-Identifier: MIT
// The pool's threads: the first starts the others one after another (a start takes the
// starter less time than the started thread takes to come up, so they come up side by
// side), then all wait for tasks.
#include "windows/worker_threads.hpp"

#include <system_error>
#include <vector>

namespace price_correlation {

worker_threads::worker_threads(unsigned count) : count_{count} {
  if (count == 0) return;
  try {
    first_ = std::thread([this, count] { serve(count - 1); });
  } catch (const std::system_error&) {
    // No thread to be had: the callers do the work.
  }
}

void worker_threads::release() noexcept {
  {
    std::lock_guard lock{mutex_};
    ending_ = true;
  }
  wake_.notify_all();
}

worker_threads::~worker_threads() {
  release();
  if (first_.joinable()) first_.join();
}

void worker_threads::serve(unsigned others) {
  std::vector<std::thread> started;
  started.reserve(others);
  for (unsigned k = 0; k < others; ++k) {
    bool ending = false;
    {
      std::lock_guard lock{mutex_};
      ending = ending_;
    }
    if (ending) break;
    try {
      started.emplace_back([this] { serve(0); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those there are serve
    }
  }
  std::uint64_t seen = 0;
  {
    std::unique_lock lock{mutex_};
    for (;;) {
      wake_.wait(lock, [&] {
        return ending_ || (task_ != nullptr && round_ != seen) || (last_task_ && task_ == nullptr);
      });
      if (ending_ || task_ == nullptr || round_ == seen) break;
      seen = round_;
      ++inside_;
      const std::function<void()>& task = *task_;
      lock.unlock();
      task();
      lock.lock();
      if (--inside_ == 0) left_.notify_all();
      if (last_task_) break;
    }
  }
  for (std::thread& thread : started) thread.join();
}

void worker_threads::run(const std::function<void()>& task, const std::function<void()>& own,
                         then after) {
  bool handed = false;
  {
    std::lock_guard lock{mutex_};
    if (!ending_ && !last_task_) {
      task_ = &task;
      ++round_;
      handed = true;
      // The threads end as they leave it; those that have not joined it yet still may,
      // so that the last task has every thread.
      last_task_ = after == then::end;
    }
  }
  if (handed) wake_.notify_all();
  own();
  std::unique_lock lock{mutex_};
  task_ = nullptr;
  left_.wait(lock, [&] { return inside_ == 0; });
}

}  // namespace price_correlation
