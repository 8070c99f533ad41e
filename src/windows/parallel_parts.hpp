// SPDX-License-Identifier: MIT
// One job cut into a few parts that run side by side, each on a thread of its own, and
// meet between their steps.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace price_correlation {

/// Where the parts of a job wait for each other between two steps: wait() returns once
/// every one of `parts` parts has called it as often. What a part wrote before it waits,
/// the others may read after.
class meeting_point {
 public:
  explicit meeting_point(unsigned parts) noexcept : parts_{parts} {}

  void wait() {
    if (parts_ <= 1) return;
    std::unique_lock lock{mutex_};
    std::uint64_t const round = round_;
    if (++arrived_ == parts_) {
      arrived_ = 0;
      ++round_;
      lock.unlock();
      everyone_here_.notify_all();
      return;
    }
    everyone_here_.wait(lock, [&] { return round_ != round; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable everyone_here_;
  unsigned parts_;
  unsigned arrived_ = 0;
  std::uint64_t round_ = 0;
};

/// Runs part(k) for k from 0 to parts − 1: part 0 on the calling thread, each other on a
/// thread of its own; returns once every part has. One part starts no thread at all.
/// part must not throw.
template <typename Part>
void run_parts(unsigned parts, const Part& part) {
  std::vector<std::thread> others;
  if (parts > 1) others.reserve(parts - 1);
  for (unsigned k = 1; k < parts; ++k) others.emplace_back([&part, k] { part(k); });
  part(0U);
  for (std::thread& other : others) other.join();
}

}  // namespace price_correlation
