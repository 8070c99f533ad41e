// SPDX-License-Identifier: MIT
// The engine's threads: jobs taken in order whatever the pool's size, never too far
// ahead of the taker, stopped when the taker says so; tasks done by the caller alone
// where the pool has no threads left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "windows/ordered_pool.hpp"
#include "windows/worker_threads.hpp"

namespace price_correlation {
namespace {

TEST(run_in_order, takes_every_job_once_in_order_and_never_too_far_ahead) {
  for (unsigned const threads : {0U, 1U, 3U, 8U}) {
    SCOPED_TRACE(threads);
    worker_threads pool{threads};
    std::size_t const jobs = 200;
    std::size_t const ahead = jobs_ahead_per_thread * (threads + 1);
    std::vector<std::atomic<int>> worked(jobs);
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> too_early{false};
    std::vector<std::size_t> order;
    run_in_order(
        jobs, pool,
        [&](std::size_t j) {
          if (j >= taken.load() + ahead) too_early = true;
          // Later jobs end sooner, so that results come out of order.
          std::this_thread::sleep_for(std::chrono::microseconds((jobs - j) % 7 * 20));
          ++worked[j];
        },
        [&](std::size_t j) {
          EXPECT_EQ(worked[j].load(), 1);
          // A slow take now and then lets the threads run up to their bound.
          if (j % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
          order.push_back(j);
          taken = j + 1;
          return true;
        });
    ASSERT_EQ(order.size(), jobs);
    for (std::size_t j = 0; j < jobs; ++j) {
      EXPECT_EQ(order[j], j);
      EXPECT_EQ(worked[j].load(), 1);
    }
    EXPECT_FALSE(too_early.load());
  }
}

TEST(run_in_order, stops_where_the_taker_says_no_more) {
  for (unsigned const threads : {0U, 3U}) {
    SCOPED_TRACE(threads);
    worker_threads pool{threads};
    std::size_t const jobs = 1000;
    std::atomic<std::size_t> worked{0};
    std::size_t last_taken = 0;
    run_in_order(
        jobs, pool, [&](std::size_t) { ++worked; },
        [&](std::size_t j) {
          last_taken = j;
          return j < 10;
        });
    EXPECT_EQ(last_taken, 10U);
    // Jobs up to the bound past the last taken one may have run; none beyond.
    EXPECT_LE(worked.load(), 11 + jobs_ahead_per_thread * (threads + 1));
  }
}

TEST(worker_threads, every_thread_asked_for_joins_the_first_task_and_no_more) {
  unsigned const count = 3;
  worker_threads pool{count};
  std::mutex mutex;
  std::condition_variable arrived;
  std::set<std::thread::id> joined;
  bool go = false;
  auto const task = [&] {
    std::unique_lock lock{mutex};
    joined.insert(std::this_thread::get_id());
    arrived.notify_all();
    arrived.wait(lock, [&] { return go; });
  };
  auto const own = [&] {
    std::unique_lock lock{mutex};
    // Threads can take some ms to come up; a thread too many would come as soon.
    arrived.wait_for(lock, std::chrono::seconds(20), [&] { return joined.size() >= count; });
    arrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return joined.size() > count; });
    go = true;
    arrived.notify_all();
  };
  pool.run(task, own);
  EXPECT_EQ(joined.size(), count);
  EXPECT_EQ(joined.count(std::this_thread::get_id()), 0U);
}

TEST(worker_threads, each_task_sees_its_work_done_and_a_last_task_ends_the_threads) {
  worker_threads pool{3};
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> next{0};
    std::vector<std::atomic<int>> done(500);
    auto const take_all = [&] {
      for (int k = next++; k < 500; k = next++) ++done[static_cast<std::size_t>(k)];
    };
    pool.run(take_all, take_all,
             round == 1 ? worker_threads::then::end : worker_threads::then::wait);
    for (auto const& count : done) ASSERT_EQ(count.load(), 1);
  }
  // After the last task, and after a release, a run is the caller's alone.
  worker_threads released{2};
  released.release();
  for (worker_threads* const ended : {&pool, &released}) {
    std::atomic<int> calls{0};
    std::thread::id const caller = std::this_thread::get_id();
    bool others = false;
    ended->run([&] { ++calls; }, [&] { ++calls; });
    ended->run([&] { others = std::this_thread::get_id() != caller; }, [] {});
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(others);
  }
}

}  // namespace
}  // namespace price_correlation
