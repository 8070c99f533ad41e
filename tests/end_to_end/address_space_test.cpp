// SPDX-License-Identifier: MIT
// The built tool under address-space limits, from too little to start up to what it
// needs: each run either never starts, ends through the C++ runtime's handling of a
// failed allocation with both outputs empty, or completes exactly. Never status 0 with
// wrong bytes, never an output that looks like a result but is not one.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.hpp"
#include "run_tool.hpp"
#include "scratch_directory.hpp"

namespace price_correlation {
namespace {

#ifndef _WIN32

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

constexpr long kib = 1024;
constexpr long page = 4 * kib;  // address space is handed out in pages
constexpr long step = 2 * page;

// What an earlier run left in the outputs; a run that does not empty them must leave
// this, not something that looks like its own result.
std::string const stale = "left by an earlier run\n";

enum class outcome { did_not_start, out_of_memory, completed };

char const* name_of(outcome what) {
  switch (what) {
    case outcome::did_not_start:
      return "did not start";
    case outcome::out_of_memory:
      return "out of memory";
    case outcome::completed:
      return "completed";
  }
  return "";
}

struct limited_run {
  outcome what;
  std::string wrong;  // what made the run none of the three outcomes; empty if it is one
};

class address_space : public testing::scratch_directory {
 protected:
  void SetUp() override {
    scratch_directory::SetUp();
#ifdef PRICE_CORRELATION_SANITIZED
    GTEST_SKIP() << "the address sanitizer reserves terabytes of shadow memory, so a "
                    "sanitized tool cannot start under any limit worth testing";
#endif
    if (testing::tool_runs_emulated) {
      GTEST_SKIP() << "the tool runs under qemu-user here, and an address-space limit would "
                      "meet the emulator's own reservations first";
    }
    if (std::system("prlimit --version >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "prlimit is not installed (Debian: util-linux)";
    }
    prices_ = read_file(fs::path{PRICE_CORRELATION_EXAMPLE} / "pricesperday.txt");
    good_ = testing::expected_outputs(prices_);
  }
  fs::path work() const { return path("work"); }

  limited_run run_with_limit(long bytes) const {
    fs::remove_all(work());
    fs::create_directory(work());
    write_file(work() / "pricesperday.txt", prices_);
    write_file(work() / "cross.txt", stale);
    write_file(work() / "distance.txt", stale);
    auto const run = testing::run_tool_under(work(), "prlimit --as=" + std::to_string(bytes));
    std::string const cross = read_file(work() / "cross.txt");
    std::string const distance = read_file(work() / "distance.txt");

    if (run.exit_status == 0) {
      if (run.standard_error.empty() && cross == good_.cross && distance == good_.distance) {
        return {outcome::completed, {}};
      }
      return {outcome::completed, "status 0 with other outputs or messages: " + run.standard_error};
    }
    if (run.exit_status == 128 + SIGABRT &&
        run.standard_error.find("std::bad_alloc") != std::string::npos) {
      if (cross.empty() && distance.empty()) return {outcome::out_of_memory, {}};
      return {outcome::out_of_memory, "a failed allocation left outputs that are not empty"};
    }
    // Too little to load the tool, its libraries or the runtime's own first memory:
    // it never reached its files.
    if (run.exit_status != 1 && cross == stale && distance == stale) {
      return {outcome::did_not_start, {}};
    }
    return {outcome::did_not_start, "status " + std::to_string(run.exit_status) +
                                        ", outputs touched, standard error: " + run.standard_error};
  }

  std::string prices_;
  testing::outputs good_;
};

TEST_F(address_space, each_limit_ends_in_no_start_a_failed_allocation_or_the_exact_results) {
  // The smallest limit, in pages, under which the run completes: a bisection between a
  // limit far too small to start and one far more than the tool needs.
  long low = 16 * kib;
  long high = 1024 * 1024 * kib;
  ASSERT_EQ(run_with_limit(high).what, outcome::completed) << "1 GiB should be plenty";
  while (high - low > page) {
    long const middle = low + (high - low) / 2 / page * page;
    (run_with_limit(middle).what == outcome::completed ? high : low) = middle;
  }
  long const needed = high;

  // Every other page from half a mebibyte below that up to a little above it, in order.
  std::vector<int> seen(3, 0);
  outcome previous = outcome::did_not_start;
  long const first = std::max(16 * kib, needed - 512 * kib);
  for (long limit = first; limit <= needed + 64 * kib; limit += step) {
    SCOPED_TRACE("limit of " + std::to_string(limit / kib) + " KiB");
    limited_run const run = run_with_limit(limit);
    EXPECT_EQ(run.wrong, "") << name_of(run.what);
    if (limit == first) {
      EXPECT_EQ(run.what, outcome::did_not_start);
    }
    // More room never makes the run fail earlier.
    EXPECT_GE(static_cast<int>(run.what), static_cast<int>(previous));
    if (limit >= needed) {
      EXPECT_EQ(run.what, outcome::completed);
    }
    previous = run.what;
    ++seen[static_cast<std::size_t>(run.what)];
  }
  std::printf(
      "needs %ld KiB; from %ld KiB in steps of %ld KiB: %d did not start, %d ran out of "
      "memory, %d completed\n",
      needed / kib, first / kib, step / kib, seen[0], seen[1], seen[2]);
}

#else

TEST(address_space, needs_prlimit) {
  GTEST_SKIP() << "address-space limits are set with prlimit, which Windows does not have";
}

#endif

}  // namespace
}  // namespace price_correlation
