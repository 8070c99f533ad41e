// SPDX-License-Identifier: MIT
// Jobs done on several threads, their results taken in the jobs' order.
#pragma once

#include <cstddef>
#include <functional>

#include "windows/worker_threads.hpp"

namespace price_correlation {

/// How many jobs a thread may be ahead of the taker: a few, so that a thread the machine
/// stops for a while holds up the others less.
inline constexpr std::size_t jobs_ahead_per_thread = 4;

/// Runs work(j) for j from 0 to jobs − 1 on the pool's threads and the calling thread,
/// and take(j) on the calling thread in ascending order of j, each once work(j) is done;
/// while job j is not done, the caller works on the next job no thread has started.
/// Job j starts only once job j − jobs_ahead_per_thread × (threads + 1) has been taken,
/// so what work keeps for take stays bounded. work must not throw; take may stop the
/// rest by returning false. The pool's last task: its threads end as the jobs run out.
void run_in_order(std::size_t jobs, worker_threads& pool,
                  const std::function<void(std::size_t)>& work,
                  const std::function<bool(std::size_t)>& take);

}  // namespace price_correlation
