// SPDX-License-Identifier: MIT
// The built tool on hostile input and broken outputs: each case's message, exit status,
// exact outputs and peak memory. Cases named huge_* write hundreds of megabytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/matrix_writer.hpp"
#include "files/price_reader.hpp"
#include "platform.hpp"
#include "run_tool.hpp"
#include "scratch_directory.hpp"
#include "stats/correlation.hpp"
#include "stats/distance.hpp"
#include "stats/log_returns.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace price_correlation {
namespace {

namespace fs = std::filesystem;
using testing::as_text_file;
using testing::expected_outputs;
using testing::read_file;
using testing::write_file;

// The tool holds a window of 64 KiB and tables of a few tens of KiB, whatever the input.
constexpr long peak_resident_limit_kib = 16 * 1024;

std::string example_prices() {
  return read_file(fs::path{PRICE_CORRELATION_EXAMPLE} / "pricesperday.txt");
}

// Writes `size` bytes made of `pattern` repeated, a mebibyte at a time.
void append_repeated(std::ofstream& out, std::string_view pattern, std::size_t size) {
  std::string block;
  while (block.size() < (std::size_t{1} << 20)) block += pattern;
  for (std::size_t left = size; left != 0;) {
    std::size_t const count = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(count));
    left -= count;
  }
}

struct fault_case {
  std::string name;
  // Lays out the working directory; returns a short price text that reads to the same
  // table as what the tool finds there.
  std::function<std::string(const fs::path& work)> prepare;
  std::string message;  // standard error, exactly; the exit status is 1 unless it is empty
  std::vector<std::string> unwritable;  // outputs the tool cannot write
  bool needs_unprivileged_user = false;
  bool needs_unix_files = false;  // /dev/zero, /dev/full, or directory permissions
};

void PrintTo(const fault_case& c, std::ostream* out) { *out << c.name; }

std::string const prefix = "price_correlation: ";

std::string random_bytes(std::size_t count) {
  std::mt19937_64 engine{20240601};
  std::string bytes;
  while (bytes.size() < count) {
    std::uint64_t word = engine();
    for (int k = 0; k < 8 && bytes.size() < count; ++k, word >>= 8U) {
      bytes += static_cast<char>(word & 0xffU);
    }
  }
  return bytes;
}

// Writes the input and returns it as the text the outputs follow from.
std::function<std::string(const fs::path&)> input_of(const std::string& text) {
  return [text](const fs::path& work) {
    write_file(work / "pricesperday.txt", text);
    return text;
  };
}

std::vector<fault_case> fault_cases() {
  std::string const good = example_prices();
  std::string const garbage = random_bytes(4096);
  std::string const zeros_quoted = [] {
    std::string out;
    for (int k = 0; k < 32; ++k) out += "\\x00";
    return out;
  }();
  std::string const line_two = good.substr(good.find('\n') + 1);
  std::string const after_two_lines = line_two.substr(line_two.find('\n') + 1);
  std::string const third_line_bad = good.substr(0, good.size() - after_two_lines.size()) + "n/a" +
                                     after_two_lines.substr(after_two_lines.find('\t'));
  std::string const nul_in_a_number = [&] {
    std::string text = good;
    text.insert(good.find('\n') + 2, 1, '\0');
    return text;
  }();
  std::string const sevens(32, '7');
  std::size_t const several_mib = std::size_t{4} << 20;

  return {
      {"byte_order_mark_before_the_first_number",
       input_of("\xef\xbb\xbf" + good),
       prefix + "pricesperday.txt:1:1: '\\xef\\xbb\\xbf39.3954' is not a number "
                "(price of series 1 on day 1)\n",
       {}},
      {"nul_byte_inside_a_number",
       input_of(nul_in_a_number),
       prefix +
           "pricesperday.txt:2:2: '\\x008.7841' is not a number (price of series 2 on day 2)\n",
       {}},
      {"random_bytes",
       input_of(garbage),
       prefix + describe(*read_price_table(garbage).problem, "pricesperday.txt") + "\n",
       {}},
      {"endless_zero_bytes",
       [](const fs::path& work) {
         fs::create_symlink("/dev/zero", work / "pricesperday.txt");
         return std::string(64, '\0');
       },
       prefix + "pricesperday.txt:1:1: '" + zeros_quoted +
           "...' is not a number (price of series 1 on day 1)\n",
       {},
       false,
       true},
      {"number_of_several_mebibytes",
       [=](const fs::path& work) {
         std::ofstream out{work / "pricesperday.txt", std::ios::binary};
         out << "1 2 ";
         append_repeated(out, "7", several_mib);
         out << ' ' << good;
         return "1 2 " + std::string(longest_number, '7');
       },
       prefix + "pricesperday.txt:1:5: '" + sevens +
           "...' is too long to read as a number: 65536 characters or more "
           "(price of series 3 on day 1)\n",
       {}},
      {"read_only_working_directory",
       [=](const fs::path& work) {
         write_file(work / "pricesperday.txt", good);
         fs::permissions(work, fs::perms::owner_read | fs::perms::owner_exec);
         return std::string{good};
       },
       prefix + "cross.txt: Permission denied\n" + prefix + "distance.txt: Permission denied\n",
       {"cross.txt", "distance.txt"},
       true,
       true},
      {"input_problem_and_a_full_disk",
       [=](const fs::path& work) {
         write_file(work / "pricesperday.txt", third_line_bad);
         fs::create_symlink("/dev/full", work / "cross.txt");
         return std::string{third_line_bad};
       },
       prefix + "pricesperday.txt:3:1: 'n/a' is not a number (price of series 1 on day 3)\n" +
           prefix + "cross.txt: No space left on device\n",
       {"cross.txt"},
       false,
       true},
      {"both_outputs_broken",
       [=](const fs::path& work) {
         write_file(work / "pricesperday.txt", good);
         fs::create_directory(work / "cross.txt");
         fs::create_symlink("/dev/full", work / "distance.txt");
         return std::string{good};
       },
       prefix + "cross.txt: Is a directory\n" + prefix + "distance.txt: No space left on device\n",
       {"cross.txt", "distance.txt"},
       false,
       true},
      {"huge_white_space_before_the_numbers",
       [=](const fs::path& work) {
         std::ofstream out{work / "pricesperday.txt", std::ios::binary};
         append_repeated(out, " \t\r\n\v\f  ", std::size_t{200} << 20);
         out << good;
         return std::string{good};
       },
       "",
       {}},
      {"huge_text_after_the_numbers",
       [=](const fs::path& work) {
         std::ofstream out{work / "pricesperday.txt", std::ios::binary};
         out << good;
         append_repeated(out, "and then 1e999 n/a \x01\xff\n", std::size_t{300} << 20);
         return std::string{good};
       },
       "",
       {}},
  };
}

class faults : public testing::scratch_directory, public ::testing::WithParamInterface<fault_case> {
 protected:
  void SetUp() override {
    scratch_directory::SetUp();
    fs::create_directory(work());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(work(), fs::perms::owner_all, fs::perm_options::add, ignored);
    scratch_directory::TearDown();
  }
  fs::path work() const { return path("work"); }
};

TEST_P(faults, each_ends_in_its_message_with_the_other_outputs_exact) {
  fault_case const& c = GetParam();
#ifdef _WIN32
  if (c.needs_unix_files) {
    GTEST_SKIP() << "needs /dev/zero, /dev/full or Unix directory permissions, which Windows "
                    "does not have";
  }
#else
  if (c.needs_unprivileged_user && geteuid() == 0) {
    GTEST_SKIP() << "runs as root, and root may write into a read-only directory";
  }
#endif
  std::string const prices = c.prepare(work());
  auto const [result, peak_kib, seconds] = testing::run_tool_measured(work());

  EXPECT_EQ(result.exit_status, c.message.empty() ? 0 : 1);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, as_text_file(c.message));  // a text stream too
  auto const expected = expected_outputs(prices);
  for (auto const& [name, text] :
       {std::pair{"cross.txt", &expected.cross}, std::pair{"distance.txt", &expected.distance}}) {
    SCOPED_TRACE(name);
    bool const unwritable =
        std::find(c.unwritable.begin(), c.unwritable.end(), name) != c.unwritable.end();
    fs::path const file = work() / name;
    if (!unwritable) {
      EXPECT_EQ(read_file(file), *text);
    } else if (fs::is_symlink(file)) {
      EXPECT_EQ(fs::read_symlink(file), "/dev/full");
    } else if (fs::is_directory(file)) {
      EXPECT_TRUE(fs::is_empty(file));
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
  }

  if (!peak_kib) {
    std::printf(testing::tool_runs_emulated
                    ? "the tool runs under an emulator: its peak memory is not measured\n"
                    : "GNU time is not installed: peak memory not measured\n");
    return;
  }
  std::printf("peak resident %ld KiB, %.2f s\n", *peak_kib, seconds.value_or(0.0));
#ifndef PRICE_CORRELATION_SANITIZED
  // Under the sanitizers the tool's memory is the sanitizer's, not its own.
  EXPECT_LT(*peak_kib, peak_resident_limit_kib);
#endif
}

std::string case_name(const ::testing::TestParamInfo<fault_case>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(hostile, faults, ::testing::ValuesIn(fault_cases()), case_name);

}  // namespace
}  // namespace price_correlation
