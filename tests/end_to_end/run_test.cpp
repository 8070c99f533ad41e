// SPDX-License-Identifier: MIT
// The built tool, run in a scratch directory: silent success, exact outputs, and every
// failure with its message, its exit status and the other outputs intact.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

namespace price_correlation {
namespace {

namespace fs = std::filesystem;
using testing::as_text_file;
using testing::directory_open_message;
using testing::expected_outputs;
using testing::outputs;
using testing::read_file;
using testing::write_file;

std::string const example_dir = PRICE_CORRELATION_EXAMPLE;

// A well-formed price file of 253 days whose series move together in pairs.
std::string well_formed_prices() {
  std::string text;
  std::uint64_t state = 12345;
  std::vector<double> prices(series_count, 50.0);
  for (std::size_t d = 0; d < price_count; ++d) {
    double common = 0.0;
    for (std::size_t s = 0; s < series_count; ++s) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      double const noise = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
      if (s % 2 == 0) common = noise;
      if (d > 0) prices[s] *= 1.0 + 0.02 * (common + 0.5 * noise);
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.4f", prices[s]);
      text += buffer;
      text += s + 1 == series_count ? '\n' : '\t';
    }
  }
  return text;
}

class run : public testing::scratch_directory {
 protected:
  void SetUp() override {
    scratch_directory::SetUp();
    fs::create_directory(work());
  }
  fs::path work() const { return path("work"); }
  fs::path in_work(std::string_view name) const { return work() / name; }
  outputs written() const {
    return {read_file(in_work("cross.txt")), read_file(in_work("distance.txt"))};
  }

  // Each output in turn made unwritable by break_file: its failure is reported in the
  // system's words, and the other output is still written in full.
  void expect_each_broken_output_reported(
      std::string_view problem, const std::function<void(const fs::path&)>& break_file) const {
    std::string const good = well_formed_prices();
    auto const expected = expected_outputs(good);
    for (std::string_view const broken : {"cross.txt", "distance.txt"}) {
      SCOPED_TRACE(broken);
      fs::remove_all(work());
      fs::create_directory(work());
      write_file(in_work("pricesperday.txt"), good);
      break_file(in_work(broken));
      auto const result = testing::run_tool(work());
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.standard_error, as_text_file("price_correlation: " + std::string{broken} +
                                                    ": " + std::string{problem} + "\n"));
      if (broken == "cross.txt") {
        EXPECT_EQ(read_file(in_work("distance.txt")), expected.distance);
      } else {
        EXPECT_EQ(read_file(in_work("cross.txt")), expected.cross);
      }
    }
  }
};

TEST_F(run, writes_the_example_results_silently_ignoring_arguments) {
  fs::copy_file(example_dir + "/pricesperday.txt", in_work("pricesperday.txt"));
  // Longer stale outputs must not survive in any part.
  write_file(in_work("cross.txt"), std::string(100000, '#'));
  write_file(in_work("distance.txt"), std::string(100000, '#'));

  for (std::string const arguments : {"", "stray --help -x 42"}) {
    SCOPED_TRACE(arguments);
    auto const result = testing::run_tool(work(), arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(written().cross, as_text_file(read_file(example_dir + "/cross.txt")));
    EXPECT_EQ(written().distance, as_text_file(read_file(example_dir + "/distance.txt")));
  }
  auto const expected = expected_outputs(read_file(example_dir + "/pricesperday.txt"));
  EXPECT_EQ(written().cross, expected.cross);
  EXPECT_EQ(written().distance, expected.distance);
}

// Cells that are rounding noise print the last bits of every logarithm: a series that is a
// constant multiple of another (made of prices whose logarithm glibc rounds wrongly), and
// series whose returns are all equal. The committed results are the same bytes on every
// platform, because the logarithm is the tool's own and correctly rounded.
TEST_F(run, ill_conditioned_prices_give_the_same_bytes_everywhere) {
  for (std::string const fixture : {"multiples", "geometric"}) {
    SCOPED_TRACE(fixture);
    std::string const directory = std::string(PRICE_CORRELATION_FIXTURES) + "/" + fixture;
    fs::remove_all(work());
    fs::create_directory(work());
    fs::copy_file(directory + "/pricesperday.txt", in_work("pricesperday.txt"));
    auto const result = testing::run_tool(work());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(written().cross, as_text_file(read_file(directory + "/cross.txt")));
    EXPECT_EQ(written().distance, as_text_file(read_file(directory + "/distance.txt")));
  }
}

TEST_F(run, odd_but_readable_prices_succeed_with_what_they_imply) {
  std::string const good = well_formed_prices();
  struct case_ {
    std::string prices;
    const char* why;
  };
  auto const with_number = [&](std::size_t k, std::string_view text) {
    auto const reading = read_price_table(good);
    std::string out;
    for (std::size_t i = 0; i < prices_needed; ++i) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.4f",
                    reading.price_table[i % series_count][i / series_count]);
      out += i == k ? std::string{text} : std::string{buffer};
      out += (i + 1) % series_count == 0 ? "\r\n" : " ";
    }
    return out;
  };
  case_ const cases[] = {
      {with_number(20 * 100 + 3, "0"), "a zero price gives infinite returns"},
      {with_number(20 * 5 + 7, "-12.5"), "a negative price gives nan returns"},
      {good + "and then some text 1e999 n/a\n", "text after the last number"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.why);
    write_file(in_work("pricesperday.txt"), c.prices);
    auto const result = testing::run_tool(work());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    auto const expected = expected_outputs(c.prices);
    EXPECT_EQ(written().cross, expected.cross);
    EXPECT_EQ(written().distance, expected.distance);
  }
}

TEST_F(run, each_failure_is_reported_and_both_files_still_hold_what_can_be_known) {
  std::string const good = well_formed_prices();
  auto const nan_matrices = expected_outputs("");
  std::string const short_file = good.substr(0, good.rfind('\t'));  // 5059 numbers
  std::string bad_token = good;
  bad_token.replace(bad_token.find('\n', 0) + 1, 0, "n/a\t");

  struct case_ {
    const char* why;
    std::function<void()> prepare;
    std::string message;
    outputs expected;
  };
  std::vector<case_> cases = {
      {"missing input", [] {}, "price_correlation: pricesperday.txt: No such file or directory\n",
       nan_matrices},
      {"short input", [&] { write_file(in_work("pricesperday.txt"), short_file); },
       "price_correlation: pricesperday.txt: holds 5059 numbers; 5060 are needed "
       "(253 days of 20 prices)\n",
       expected_outputs(short_file)},
      {"a token that is no number", [&] { write_file(in_work("pricesperday.txt"), bad_token); },
       "price_correlation: pricesperday.txt:2:1: 'n/a' is not a number "
       "(price of series 1 on day 2)\n",
       expected_outputs(bad_token)},
      {"a number beyond a double",
       [&] { write_file(in_work("pricesperday.txt"), "1e309" + good.substr(good.find('\t'))); },
       "price_correlation: pricesperday.txt:1:1: '1e309' is beyond the range of a double "
       "(price of series 1 on day 1)\n",
       expected_outputs("")},
      {"input is a directory", [&] { fs::create_directory(in_work("pricesperday.txt")); },
       "price_correlation: pricesperday.txt: " + std::string{directory_open_message} + "\n",
       nan_matrices},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(work());
    fs::create_directory(work());
    c.prepare();
    auto const result = testing::run_tool(work());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, as_text_file(c.message));
    EXPECT_EQ(written().cross, c.expected.cross);
    EXPECT_EQ(written().distance, c.expected.distance);
  }
}

TEST_F(run, an_output_that_cannot_be_opened_is_reported_and_the_other_is_written_in_full) {
  expect_each_broken_output_reported(directory_open_message,
                                     [](const fs::path& file) { fs::create_directory(file); });
}

TEST_F(run, an_output_on_a_full_disk_is_reported_and_the_other_is_written_in_full) {
  if (!testing::has_full_device) GTEST_SKIP() << testing::no_full_device;
  expect_each_broken_output_reported("No space left on device", [](const fs::path& file) {
    fs::create_symlink("/dev/full", file);
  });
}

TEST_F(run, reports_an_input_and_an_output_problem_together) {
  fs::create_directory(in_work("distance.txt"));
  auto const result = testing::run_tool(work());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error,
            as_text_file("price_correlation: pricesperday.txt: No such file or directory\n"
                         "price_correlation: distance.txt: " +
                         std::string{directory_open_message} + "\n"));
  EXPECT_EQ(read_file(in_work("cross.txt")), expected_outputs("").cross);
}

TEST_F(run, prints_two_exponent_digits_only_when_the_environment_asks) {
  // Series 2 follows series 1 within a few parts in ten million, so their distance is
  // about 1e-5 and is written in exponent form.
  std::string prices;
  double price = 100.0;
  std::uint64_t state = 99;
  for (std::size_t d = 0; d < price_count; ++d) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    double const u = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    price *= 1.0 + 0.02 * u;
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%.12f %.12f", price, price * (1.0 + 5e-7 * u));
    prices += buffer;
    for (std::size_t s = 2; s < series_count; ++s) {
      prices += ' ';
      prices += std::to_string(10 + s + d % 3);
    }
    prices += '\n';
  }
  write_file(in_work("pricesperday.txt"), prices);
  struct case_ {
    const char* setting;
    int digits;
  };
  case_ const cases[] = {{nullptr, 3}, {"2", 2}, {"0", 2}, {"3", 3}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.setting == nullptr ? "unset" : c.setting);
    testing::set_environment("PRINTF_EXPONENT_DIGITS", c.setting);
    auto const result = testing::run_tool(work());
    testing::set_environment("PRINTF_EXPONENT_DIGITS", nullptr);
    EXPECT_EQ(result.exit_status, 0);
    auto const expected = expected_outputs(prices, c.digits);
    EXPECT_EQ(written().distance, expected.distance);
    EXPECT_EQ(written().cross, expected.cross);
    EXPECT_NE(written().distance.find(c.digits == 3 ? "e-005\t" : "e-05\t"), std::string::npos)
        << written().distance.substr(0, 40);
  }
}

}  // namespace
}  // namespace price_correlation
