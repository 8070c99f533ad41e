// SPDX-License-Identifier: MIT
// One job's parts taken by a few threads, which start one another while the first works.
#pragma once

#include <system_error>
#include <thread>

namespace price_correlation {
namespace detail {

// Each link of the chain starts the next one, then works: the threads come up side by
// side with the work rather than one after another before it.
template <typename Worker, typename Wanted>
void work_and_start_next(unsigned others, const Worker& worker, const Wanted& wanted) {
  std::thread next;
  if (others > 0 && wanted()) {
    try {
      next = std::thread(
          [others, &worker, &wanted] { work_and_start_next(others - 1, worker, wanted); });
    } catch (const std::system_error&) {
      // No thread to be had: the threads there are do the work.
    }
  }
  worker();
  if (next.joinable()) next.join();
}

}  // namespace detail

/// Runs worker() on the calling thread and on up to threads − 1 others, and returns once
/// every one has ended; worker takes parts of the job until none is left, and must not
/// throw. A thread can take some hundreds of µs to start, so each starts the next, and
/// only while wanted() says that parts are left. One thread starts no other.
template <typename Worker, typename Wanted>
void run_on_threads(unsigned threads, const Worker& worker, const Wanted& wanted) {
  detail::work_and_start_next(threads > 1 ? threads - 1 : 0, worker, wanted);
}

}  // namespace price_correlation
