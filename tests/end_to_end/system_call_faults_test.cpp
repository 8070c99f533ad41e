// SPDX-License-Identifier: MIT
// The built tool with each of its file calls failed in turn under strace: every failure
// ends in the system's words for it and exit status 1, and the rest of the run's work
// is still done exactly.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "files/price_reader.hpp"
#include "platform.hpp"
#include "run_tool.hpp"
#include "scratch_directory.hpp"

namespace price_correlation {
namespace {

#ifndef _WIN32

namespace fs = std::filesystem;
using testing::expected_outputs;
using testing::outputs;
using testing::read_file;
using testing::write_file;

std::string const prefix = "price_correlation: ";
std::string const input_name = "pricesperday.txt";

// A system error as strace names it and as the C library numbers it.
struct system_error {
  const char* name;
  int number;
};

// The errors a real system gives for each kind of call on a file. A read-only file
// system refuses only an open for writing; network file systems report a failed write
// as late as the close. brk is never failed: the kernel does not fail it with an error
// code but returns the old break, which the C library turns into a failed allocation,
// and the address-space test covers that. Anonymous mmap is the same story.
std::vector<system_error> errors_for(std::string_view kind, bool opened_for_writing) {
  if (kind == "open") {
    std::vector<system_error> errors{{"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EMFILE", EMFILE}};
    if (opened_for_writing) errors.push_back({"EROFS", EROFS});
    return errors;
  }
  if (kind == "read" || kind == "stat") return {{"EIO", EIO}};
  if (kind == "write") {
    return {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG}};
  }
  if (kind == "close") return {{"EIO", EIO}, {"ENOSPC", ENOSPC}};
  return {};
}

// What a system call does to a file, from its name; empty for calls that do not.
std::string_view kind_of(std::string_view call) {
  struct named_kind {
    std::string_view name;
    std::string_view kind;
  };
  static constexpr named_kind kinds[] = {
      {"open", "open"},       {"openat", "open"},   {"openat2", "open"},   {"creat", "open"},
      {"read", "read"},       {"readv", "read"},    {"pread64", "read"},   {"preadv", "read"},
      {"preadv2", "read"},    {"stat", "stat"},     {"fstat", "stat"},     {"lstat", "stat"},
      {"newfstatat", "stat"}, {"statx", "stat"},    {"write", "write"},    {"writev", "write"},
      {"pwrite64", "write"},  {"pwritev", "write"}, {"pwritev2", "write"}, {"close", "close"},
  };
  for (named_kind const& k : kinds) {
    if (k.name == call) return k.kind;
  }
  return {};
}

// One call of the clean run on one of the run's three files.
struct file_call {
  std::string name;        // as strace names it: openat, read, newfstatat, ...
  std::string_view kind;   // open, read, stat, write or close
  std::size_t occurrence;  // from 1, among all calls of this name in the run
  std::string file;        // pricesperday.txt, cross.txt or distance.txt
  bool opened_for_writing;
  std::size_t input_bytes_before;  // bytes of the price file that reads had returned
};

// The calls of `strace -f -y` output on the files of `work`, with each call's place
// among the calls of its name. -y shows each descriptor with its file: read(3</w/f>, ...
std::vector<file_call> calls_on_the_run_files(const std::string& trace, const fs::path& work) {
  std::vector<file_call> calls;
  std::map<std::string, std::size_t> seen;
  std::size_t input_bytes = 0;
  std::istringstream lines{trace};
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t const start = line.find_first_not_of("0123456789 ");
    std::size_t const open_paren = line.find('(', start);
    if (start == std::string::npos || open_paren == std::string::npos) continue;
    std::string const name = line.substr(start, open_paren - start);
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      continue;  // a signal, an exit, a resumed call
    }
    std::size_t const occurrence = ++seen[name];
    std::string_view const kind = kind_of(name);
    if (kind.empty()) continue;
    std::size_t const equals = line.rfind(" = ");
    long long const result =
        equals == std::string::npos ? -1 : std::strtoll(line.c_str() + equals + 3, nullptr, 10);

    // An open names its file in its first quoted argument; every other call names it
    // in the path that -y prints after the descriptor.
    std::string file;
    if (kind == "open") {
      std::size_t const quote = line.find('"', open_paren);
      std::size_t const end = line.find('"', quote + 1);
      if (quote != std::string::npos && end != std::string::npos) {
        fs::path const opened = line.substr(quote + 1, end - quote - 1);
        // The tool opens its files by their bare names in the working directory.
        if ((opened.is_relative() && !opened.has_parent_path()) || opened.parent_path() == work) {
          file = opened.filename().string();
        }
      }
    } else {
      std::size_t const angle = line.find('<', open_paren);
      std::size_t const end = line.find('>', angle);
      if (angle != std::string::npos && end != std::string::npos &&
          line.find_first_not_of("0123456789", open_paren + 1) == angle) {
        fs::path const used = line.substr(angle + 1, end - angle - 1);
        if (used.parent_path() == work) file = used.filename().string();
      }
    }
    if (file != input_name && file != "cross.txt" && file != "distance.txt") continue;
    bool const for_writing =
        line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos;
    calls.push_back({name, kind, occurrence, file, for_writing, input_bytes});
    if (kind == "read" && file == input_name && result > 0) {
      input_bytes += static_cast<std::size_t>(result);
    }
  }
  return calls;
}

// What the reader could make of the first `bytes` of the price file when the next read
// fails: a price at the end of them may go on in bytes it never got, so only the prices
// that white space ends are read.
std::string delivered_prices(std::string_view input, std::size_t bytes) {
  std::string_view const delivered = input.substr(0, bytes);
  std::size_t const last_space = delivered.find_last_of(" \t\n\v\f\r");
  return last_space == std::string_view::npos ? std::string{}
                                              : std::string{delivered.substr(0, last_space + 1)};
}

std::size_t prices_in(std::string_view text) {
  auto const reading = read_price_table(text);
  return reading.problem ? reading.problem->numbers_read : prices_needed;
}

// strace, as the shell starts it. A sanitized tool's leak checker cannot work under a
// tracer and would fail every run; leaks are the memcheck tests' concern.
#ifdef PRICE_CORRELATION_SANITIZED
std::string const strace = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace";
#else
std::string const strace = "strace";
#endif

bool strace_can_trace() {
  return std::system((strace + " -f -o /dev/null true >/dev/null 2>&1").c_str()) == 0;
}

// What one sweep tried.
struct sweep_figures {
  std::size_t fault_points = 0;
  std::map<std::string, std::size_t> per_kind;
  std::size_t reads_failed_after_some_prices = 0;  // and before the last one
  std::size_t reads_failed_inside_a_price = 0;     // the bytes before end in a price
};

class system_call_faults : public testing::scratch_directory {
 protected:
  void SetUp() override {
    scratch_directory::SetUp();
    if (testing::tool_runs_emulated) {
      GTEST_SKIP() << "the tool runs under qemu-user here: strace would fail the emulator's "
                      "system calls, not the tool's";
    }
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "strace is not installed (Debian: apt-get install strace)";
    }
    if (!strace_can_trace()) {
      GTEST_SKIP() << "strace is installed but cannot trace here (ptrace is not permitted)";
    }
  }
  fs::path work() const { return path("work"); }

  void fresh_work_directory(std::string_view input) const {
    fs::remove_all(work());
    fs::create_directory(work());
    write_file(work() / input_name, input);
  }

  // Lists the file calls of a clean run on `input`, then runs the tool once for each
  // call, each occurrence and each error a system gives there, with that one call
  // failed, and checks what the run did.
  sweep_figures sweep(const std::string& input) const {
    fresh_work_directory(input);
    fs::path const trace = path("clean.trace");
    auto const clean =
        testing::run_tool_under(work(), strace + " -f -y -o \"" + trace.string() + "\"");
    auto const good = expected_outputs(input);
    EXPECT_EQ(clean.exit_status, 0);
    EXPECT_EQ(clean.standard_error, "");
    EXPECT_EQ(read_file(work() / "cross.txt"), good.cross);
    EXPECT_EQ(read_file(work() / "distance.txt"), good.distance);
    auto const calls = calls_on_the_run_files(read_file(trace), fs::canonical(work()));

    sweep_figures figures;
    for (file_call const& call : calls) {
      for (system_error const& error : errors_for(call.kind, call.opened_for_writing)) {
        std::string const fault = call.name + " #" + std::to_string(call.occurrence) + " (" +
                                  call.file + ") failed with " + error.name;
        SCOPED_TRACE(fault);
        ++figures.fault_points;
        ++figures.per_kind[std::string{call.kind}];
        fresh_work_directory(input);
        auto const run = testing::run_tool_under(
            work(), strace + " -f -o /dev/null -e trace=" + call.name + " -e inject=" + call.name +
                        ":error=" + error.name + ":when=" + std::to_string(call.occurrence));
        outputs const written{read_file_if_any(work() / "cross.txt"),
                              read_file_if_any(work() / "distance.txt")};
        bool const on_input = call.file == input_name;
        std::string const prices_read = delivered_prices(input, call.input_bytes_before);
        std::size_t const read_count = prices_in(prices_read);
        if (on_input && call.kind == "read" && read_count > 0 && read_count < prices_needed) {
          ++figures.reads_failed_after_some_prices;
          if (prices_read.size() < call.input_bytes_before) ++figures.reads_failed_inside_a_price;
        }
        // A failed stat only costs the C library its choice of buffer size, and a failed
        // close of the input comes after everything was read. Every other failure may
        // have lost data, and is reported even where it did not.
        bool const must_be_reported =
            call.kind == "open" || call.kind == "read" || (!on_input && call.kind != "stat");

        EXPECT_EQ(run.standard_output, "");
        if (run.exit_status == 0) {
          EXPECT_FALSE(must_be_reported) << "the failure went unreported";
          EXPECT_EQ(run.standard_error, "");
          EXPECT_EQ(written.cross, good.cross);
          EXPECT_EQ(written.distance, good.distance);
          continue;
        }
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.standard_error,
                  prefix + call.file + ": " + std::strerror(error.number) + "\n");
        if (on_input) {
          // Both outputs in full: the prices read before the failure as read, the
          // others nan.
          auto const partial = expected_outputs(prices_read);
          EXPECT_EQ(written.cross, partial.cross);
          EXPECT_EQ(written.distance, partial.distance);
          continue;
        }
        bool const cross_failed = call.file == "cross.txt";
        std::string const& other = cross_failed ? written.distance : written.cross;
        std::string const& failed = cross_failed ? written.cross : written.distance;
        EXPECT_EQ(other, cross_failed ? good.distance : good.cross) << "the other output";
        // What the failed output holds, if anything, is the start of its true content:
        // nothing made up.
        std::string const& truth = cross_failed ? good.cross : good.distance;
        EXPECT_EQ(truth.substr(0, failed.size()), failed) << "the failed output";
      }
    }
    // The streams are unbuffered, so the C library has no buffer size to choose and
    // makes no stat of its own; any stat a C library does make is still failed above.
    for (std::string_view const kind : {"open", "read", "write", "close"}) {
      EXPECT_NE(figures.per_kind[std::string{kind}], 0U) << "no " << kind << " call was failed";
    }
    std::printf("%zu fault points:", figures.fault_points);
    for (auto const& [kind, count] : figures.per_kind) std::printf(" %s %zu", kind.c_str(), count);
    std::printf("; %zu reads failed after some prices were read, %zu of them inside a price\n",
                figures.reads_failed_after_some_prices, figures.reads_failed_inside_a_price);
    return figures;
  }

  static std::string read_file_if_any(const fs::path& file) {
    return fs::exists(file) ? read_file(file) : std::string{};
  }
};

std::string example_prices() { return read_file(fs::path{PRICE_CORRELATION_EXAMPLE} / input_name); }

// The price of series 10 on the last day: the one read that ends inside a price ends in
// it, so that a read failing next leaves series 1 to 9 whole, and their cells real.
constexpr std::size_t cut_price = prices_needed - series_count + 9;

// The bundled example's prices, 40 spaces after each, in blocks of longest_number bytes,
// what the reader asks each read for: every block ends in white space, so that each read
// ends there, except the block that ends two bytes into the cut price.
std::string prices_spread_over_several_reads() {
  std::istringstream numbers{example_prices()};
  std::string text;
  std::string price;
  for (std::size_t k = 0; numbers >> price; ++k) {
    std::string const after =
        (k % series_count == series_count - 1 ? "\n" : "\t") + std::string(40, ' ');
    std::size_t const in_block = text.size() % longest_number;
    if (k == cut_price) {
      text.append((2 * longest_number - 2 - in_block) % longest_number, ' ');
    } else if (in_block + price.size() + after.size() >= longest_number) {
      text.append(longest_number - in_block, ' ');
    }
    text += price + after;
  }
  return text;
}

TEST_F(system_call_faults, each_failed_file_call_of_a_run_on_the_example) {
  sweep(example_prices());
}

TEST_F(system_call_faults, each_failed_file_call_of_a_run_that_reads_several_times) {
  std::string const input = prices_spread_over_several_reads();
  std::size_t const cut = input.size() / longest_number * longest_number;
  ASSERT_EQ(prices_in(delivered_prices(input, cut)), cut_price);
  ASSERT_NE(input[cut - 1], ' ') << "the last full read should end inside a price";
  ASSERT_NE(input[cut], ' ') << "the last full read should end inside a price";
  auto figures = sweep(input);
  EXPECT_GE(figures.per_kind["read"], 4U);
  EXPECT_NE(figures.reads_failed_after_some_prices, 0U);
  EXPECT_NE(figures.reads_failed_inside_a_price, 0U);
}

#else

TEST(system_call_faults, need_strace) {
  GTEST_SKIP() << "failing system calls one by one needs strace, which Windows does not have";
}

#endif

}  // namespace
}  // namespace price_correlation
