// SPDX-License-Identifier: MIT
// The built price_correlation_windows, run in a scratch directory: each window's bytes
// equal to the tool's and to a day-order reference, the same bytes on any number of
// threads, and every refusal with its message, its status and the outputs untouched.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/matrix_writer.hpp"
#include "run_tool.hpp"
#include "scratch_directory.hpp"
#include "stats/logarithm.hpp"

namespace price_correlation {
namespace {

namespace fs = std::filesystem;
using testing::as_text_file;
using testing::read_file;
using testing::write_file;

// The date `day` days after 2000-01-01, YYYY-MM-DD (days to civil date, proleptic Gregorian).
std::string date_after(int day) {
  // Worked for day 0: z is 730425, era 4 and of_era 146037, which lead to year_of_era 399 and
  // day_of_year 306, then mp 10, d 1, m 1 and y 2000. The years counted here begin on 1 March, so
  // that a leap day falls at a year's end and shifts no month after it.
  int const z = day + 10957 + 719468;  // days from 0000-03-01
  int const era = z / 146097;
  int const of_era = z - era * 146097;
  // The quotients take out the leap days, so that dividing by 365 gives whole years. The last term
  // matters on the last day of an era alone: at 146096 the sum is 145999 and gives 399, where
  // without it 146000 would give a year 400 that the era does not have.
  int const year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  int const day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Five months from March on hold 153 days (31+30+31+30+31), so this line finds the month, 0 for
  // March up to 11 for February, and the next uses the same ratio to find the day the month starts
  // on.
  int const mp = (5 * day_of_year + 2) / 153;
  int const d = day_of_year - (153 * mp + 2) / 5 + 1;
  int const m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  int const y = year_of_era + era * 400 + (m <= 2 ? 1 : 0);
  // Room for three ints at their longest, 11 characters each, with two dashes and the ending zero:
  // 36 characters.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// A history of `series` random walks on a shared market over `dates` dates, prices with
// 4 decimals; every `constant`-th series (if any) never moves, for nan correlations.
struct generated {
  // The complete file: a header line, then a line per date, fields parted by tabs, a newline after
  // the last one too. Index d in dates and prices is line d + 2 of this text.
  std::string text;
  std::vector<std::string> dates;
  std::vector<std::vector<std::string>> prices;  // [date][series], as written
};

// The same arguments give the same history, as the numbers come from a generator seeded here and
// not from the library's random engines. A still series draws no number after its start, so
// another `constant` also changes how the other series move.
generated make_history(std::size_t series, std::size_t dates, std::uint64_t seed,
                       std::size_t constant = 0) {
  generated history;
  history.text = "date";
  for (std::size_t s = 0; s < series; ++s) history.text += "\tS" + std::to_string(s + 1);
  history.text += '\n';
  std::uint64_t state = seed;
  auto const uniform = [&] {
    // Unsigned arithmetic wraps modulo 2^64, which the generator relies on. The upper 53 bits, as
    // many as a double holds exactly, divided by 2^53 give a number from 0 up to but not including
    // 1, then shifted to be centred on 0.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  };
  std::vector<double> price(series);
  for (std::size_t s = 0; s < series; ++s) price[s] = 20.0 + 100.0 * (uniform() + 0.5);
  for (std::size_t d = 0; d < dates; ++d) {
    double const market = uniform();
    // Leaves a gap of two days after every five dates: d = 4 is day 4, d = 5 is day 7. Dates still
    // increase, but are not all consecutive.
    std::string const date = date_after(static_cast<int>(d + d / 5 * 2));
    history.dates.push_back(date);
    history.text += date;
    std::vector<std::string> row;
    for (std::size_t s = 0; s < series; ++s) {
      // With `constant` 4 these are the series at index 3, 7, 11 and so on, named S4, S8, S12.
      // With 0 the first test fails before the remainder is taken, so nothing is divided by zero.
      bool const still = constant != 0 && s % constant == constant - 1;
      // One market draw per date moves all the series together, each with its own weight, and a
      // draw of its own is added. Even for the hundredth series a move stays below 2.5 percent, so
      // the factor is positive and so is the price.
      if (d > 0 && !still) price[s] *= 1.0 + 0.02 * (market * (0.5 + 0.01 * double(s)) + uniform());
      char text[32];
      std::snprintf(text, sizeof text, "%.4f", price[s]);
      // The rounded text is kept, not the double, so that the reference calculation starts from
      // the very digits the engine reads. The walk itself goes on from the unrounded price.
      row.emplace_back(text);
      history.text += '\t';
      history.text += text;
    }
    history.prices.push_back(std::move(row));
    history.text += '\n';
  }
  return history;
}

// The matrices of the window of prices from date `first` to `last`, with the operations
// and order the tool's are defined by, written by the tool's writer.
std::pair<std::string, std::string> reference_matrices(const generated& history, std::size_t first,
                                                       std::size_t last) {
  // Needs first < last and last within the history. Both end dates belong to the window, so it has
  // last - first returns from one more price: dates 48 to 300 are 253 prices and 252 returns.
  std::size_t const n = history.prices[0].size();
  std::size_t const w = last - first;
  std::vector<std::vector<double>> returns(n, std::vector<double>(w));
  for (std::size_t s = 0; s < n; ++s) {
    for (std::size_t t = 0; t < w; ++t) {
      double const later = natural_log(std::stod(history.prices[first + t + 1][s]));
      double const earlier = natural_log(std::stod(history.prices[first + t][s]));
      returns[s][t] = later - earlier;
    }
  }
  auto const count = static_cast<double>(w);
  std::vector<double> mean(n);
  std::vector<double> mean_square(n);
  for (std::size_t s = 0; s < n; ++s) {
    // Summed strictly from the oldest day to the newest. Floating-point sums depend on their
    // order, and the results are compared byte for byte.
    double sum = 0.0;
    double squares = 0.0;
    for (double const r : returns[s]) {
      sum += r;
      squares += r * r;
    }
    mean[s] = sum / count;
    mean_square[s] = squares / count;
  }
  table rho(n, n);
  table distance(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    // Set, not calculated, so a series that never moves still has 1 here, though its correlations
    // with the others are nan.
    rho[i][i] = 1.0;
    for (std::size_t j = i + 1; j < n; ++j) {
      double sum = 0.0;
      for (std::size_t t = 0; t < w; ++t) sum += returns[i][t] * returns[j][t];
      double const covariance = sum / count - mean[i] * mean[j];
      double const spread_i = std::sqrt(mean_square[i] - mean[i] * mean[i]);
      double const spread_j = std::sqrt(mean_square[j] - mean[j] * mean[j]);
      // A still series has returns of exactly 0, hence a covariance and a spread of 0, and 0/0
      // gives the nan that the engine's output has to match. One result fills both halves, so the
      // matrix is exactly symmetric.
      rho[i][j] = rho[j][i] = covariance / (spread_j * spread_i);
    }
  }
  for (std::size_t k = 0; k < n * n; ++k) {
    double r = rho.values()[k];
    // Rounding can bring a correlation just above 1, whose distance would be the root of a
    // negative number. The cap applies to the distance alone; rho keeps its value. A nan compares
    // false and passes through, and an infinity is left as it is.
    if (r > 1.0 && std::isfinite(r)) r = 1.0;
    double const a = 1.0 - r;
    // The root of 2(1 - r): 0 for r = 1, about 1.414 for r = 0 and 2 for r = -1.
    distance.values()[k] = std::sqrt(a + a);
  }
  return {as_text_file(matrix_text(rho, 3)), as_text_file(matrix_text(distance, 3))};
}

// Runs the engine as a program of its own, so the tests see what a user would: exit status, both
// output streams and the files left in the run's directory.
class windows_run : public testing::scratch_directory {
 protected:
  void SetUp() override {
    // The base class goes first, since work() is built on its path().
    scratch_directory::SetUp();
    // A MinGW runtime can take the number of digits in a printed exponent from this variable,
    // which would change bytes that the tests compare.
    testing::set_environment("PRINTF_EXPONENT_DIGITS", nullptr);
    fs::create_directory(work());
  }
  [[nodiscard]] fs::path work() const { return path("work"); }
  testing::tool_run engine(const std::string& arguments, const fs::path& where) {
    return testing::run_program(PRICE_CORRELATION_WINDOWS, where, arguments);
  }
  testing::tool_run engine(const std::string& arguments = "") { return engine(arguments, work()); }

  // A run on work()/history.txt that is refused with `message` alone and leaves the
  // outputs of an earlier run as they were.
  void expect_refused(const std::string& arguments, const std::string& message) {
    // The caller writes history.txt beforehand, and work() must hold nothing besides it and these
    // four files, or the count below is off. Writing all four anew makes each call independent of
    // what earlier runs left.
    for (char const* name : {"cross.txt", "distance.txt", "dates.txt", "windows.tsv"}) {
      write_file(work() / name, "earlier\n");
    }
    auto const run = engine(arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, as_text_file("price_correlation_windows: " + message + "\n"));
    // Two checks find a stray file: its content would not be "earlier\n", and the count would not
    // be 5, the four outputs and the history. The count also finds an output that was deleted.
    std::size_t entries = 0;
    for (auto const& entry : fs::directory_iterator(work())) {
      ++entries;
      if (entry.path().filename() != "history.txt") {
        EXPECT_EQ(read_file(entry.path()), "earlier\n") << entry.path();
      }
    }
    EXPECT_EQ(entries, 5U) << "no file is left behind";
  }
};

TEST_F(windows_run, each_window_of_twenty_series_is_the_tools_run_on_its_lines) {
  generated const history = make_history(20, 400, 42);
  write_file(work() / "history.txt", history.text);
  auto const run = engine("--step 37 --matrices --threads 2");
  ASSERT_EQ(run.exit_status, 0) << run.standard_error;
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
  // The last window ends at the last date, the others every 37 dates before it.
  std::size_t windows = 0;
  // With windows of 252 returns, the default, this visits 399, 362, 325 and 288. The next, 251,
  // has too few dates before it and ends the loop. The directories are counted against `windows`
  // afterwards, so a window too many fails as well.
  for (std::size_t last = 399; last >= 252; last -= 37, ++windows) {
    SCOPED_TRACE(history.dates[last]);
    fs::path const tool_dir = path("tool-" + std::to_string(last));
    fs::create_directory(tool_dir);
    std::string prices;
    // The tool gets the window's 253 prices per series, oldest first, in the same digits as the
    // history but parted by spaces and without dates or names.
    for (std::size_t d = last - 252; d <= last; ++d) {
      for (std::size_t s = 0; s < 20; ++s) prices += history.prices[d][s] + (s == 19 ? "\n" : " ");
    }
    write_file(tool_dir / "pricesperday.txt", prices);
    ASSERT_EQ(testing::run_tool(tool_dir).exit_status, 0);
    fs::path const window = work() / "windows" / history.dates[last];
    EXPECT_EQ(read_file(window / "cross.txt"), read_file(tool_dir / "cross.txt"));
    EXPECT_EQ(read_file(window / "distance.txt"), read_file(tool_dir / "distance.txt"));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(work() / "windows"), fs::directory_iterator{}),
            static_cast<std::ptrdiff_t>(windows));

  // One window, without --step: the same two files and its dates beside them.
  auto const single = engine("--end " + history.dates[300]);
  ASSERT_EQ(single.exit_status, 0) << single.standard_error;
  fs::path const at_300 = work() / "windows" / history.dates[300 - 37 * 0];
  std::string dates;
  for (std::size_t d = 48; d <= 300; ++d) dates += history.dates[d] + "\n";
  EXPECT_EQ(read_file(work() / "dates.txt"), as_text_file(dates));
  auto const [cross, distance] = reference_matrices(history, 48, 300);
  EXPECT_EQ(read_file(work() / "cross.txt"), cross);
  EXPECT_EQ(read_file(work() / "distance.txt"), distance);
}

// The real prices of the shared data, where the machine has them (they are third-party
// and never committed): the rows of stock_prices.csv on which all 20 series have a price.
TEST_F(windows_run, windows_of_a_real_history_are_the_tools_runs_on_their_lines) {
  fs::path const csv = fs::path{PRICE_CORRELATION_SHARED_DATA} / "stock_prices.csv";
  if (!fs::exists(csv)) GTEST_SKIP() << csv << " is not on this machine";
  std::istringstream lines{read_file(csv)};
  std::string line;
  std::string history;
  std::vector<std::string> dates;
  std::vector<std::string> day_prices;  // each complete row's prices, space-separated
  while (std::getline(lines, line)) {
    // getline takes off the newline alone; a carriage return left in place would become part of
    // the last price.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream fields{line};
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    // getline yields no empty cell after a final comma. Without this line, 21 filled cells and a
    // trailing comma would pass for a complete row; with it they count as 22 and the row is passed
    // over.
    if (line.back() == ',') cells.emplace_back();
    if (cells.size() != 21) continue;
    bool complete = true;
    for (std::string const& cell : cells) complete = complete && !cell.empty();
    if (!complete) continue;
    std::string prices;
    for (std::size_t c = 1; c < 21; ++c) prices += cells[c] + (c == 20 ? "\n" : " ");
    std::string row = cells[0];
    for (std::size_t c = 1; c < 21; ++c) row += "\t" + cells[c];
    history += row + "\n";
    // The header goes into the history text but not into these two lists, so that dates[d] and
    // day_prices[d] belong to the same row.
    if (cells[0] != "date") {
      dates.push_back(cells[0]);
      day_prices.push_back(prices);
    }
  }
  // The loop below counts down from the last index and needs at least one full window of 253
  // dates; with more than 1000 it checks two windows or more.
  ASSERT_GT(dates.size(), 1000U);
  write_file(work() / "history.txt", history);
  auto const run = engine("--step 211 --matrices --threads 2");
  ASSERT_EQ(run.exit_status, 0) << run.standard_error;
  // Checks every third window, to limit the runs of the tool. The stride is a multiple of the
  // step, 211, so each date reached is one on which the engine ended a window.
  for (std::size_t last = dates.size() - 1; last >= 252; last -= 211 * 3) {
    SCOPED_TRACE(dates[last]);
    fs::path const tool_dir = path("tool-" + dates[last]);
    fs::create_directory(tool_dir);
    std::string prices;
    for (std::size_t d = last - 252; d <= last; ++d) prices += day_prices[d];
    write_file(tool_dir / "pricesperday.txt", prices);
    ASSERT_EQ(testing::run_tool(tool_dir).exit_status, 0);
    fs::path const window = work() / "windows" / dates[last];
    EXPECT_EQ(read_file(window / "cross.txt"), read_file(tool_dir / "cross.txt"));
    EXPECT_EQ(read_file(window / "distance.txt"), read_file(tool_dir / "distance.txt"));
    // `last` is unsigned: taking 633 from a value below it would wrap to a huge number that still
    // passes the loop's test. From 1000 the loop goes to 367, which is below 885, and stops here.
    if (last < 252 + 211 * 3) break;
  }
}

TEST_F(windows_run, other_sizes_equal_a_day_order_reference) {
  for (std::size_t const n : {std::size_t{2}, std::size_t{3}, std::size_t{21}, std::size_t{100}}) {
    // At 100 series a window of 1000 returns holds 5 million multiply-adds, more than the
    // threads' batches are cut to: each batch then holds one window.
    for (std::size_t const w :
         {std::size_t{2}, std::size_t{20}, std::size_t{500}, std::size_t{1000}}) {
      SCOPED_TRACE(::testing::Message() << n << " series, windows of " << w);
      fs::path const dir = path("n" + std::to_string(n) + "w" + std::to_string(w));
      fs::create_directory(dir);
      // Every fourth series of 21 stands still: nan correlations on the way.
      generated const history = make_history(n, w + 9, n * 1000 + w, n == 21 ? 4 : 0);
      write_file(dir / "history.txt", history.text);
      auto const run = engine("--window " + std::to_string(w) + " --step 4 --matrices", dir);
      ASSERT_EQ(run.exit_status, 0) << run.standard_error;
      for (std::size_t const last : {w + 8, w + 4, w}) {
        SCOPED_TRACE(history.dates[last]);
        auto const [cross, distance] = reference_matrices(history, last - w, last);
        fs::path const window = dir / "windows" / history.dates[last];
        EXPECT_EQ(read_file(window / "cross.txt"), cross);
        EXPECT_EQ(read_file(window / "distance.txt"), distance);
      }
    }
  }
}

// Where the engine reads a history in parts, which its threads take one by one: parts of
// 32 KiB or more, up to 4 a thread, each from the first line that starts at or after its
// share of the lines' bytes. The byte offsets of the parts' first lines but the first's.
std::vector<std::size_t> part_starts(const std::string& text, std::size_t threads) {
  // Needs a header line that ends in a newline, and 1 thread or more, as std::clamp may not have
  // an upper bound below its lower one.
  std::size_t const lines_start = text.find('\n') + 1;
  std::size_t const body = text.size() - lines_start;
  // Whole multiples of 32 KiB, within the limits: a body of 300000 bytes gives 9 parts, on 3
  // threads (at most 12) as on 8 (at most 32), but 4 on a single thread.
  std::size_t const parts = std::clamp<std::size_t>(body / (32 * 1024), 1, 4 * threads);
  std::vector<std::size_t> starts;
  for (std::size_t k = 1; k < parts; ++k) {
    std::size_t const share = lines_start + body * k / parts;
    // The search starts one byte early so that a line starting exactly at the share is taken: for
    // a line at offset 100 and a share of 100, the newline at 99 is found and 100 returned. From
    // 100 on, the search would run to the line after it.
    starts.push_back(text.find('\n', share - 1) + 1);
  }
  return starts;
}

TEST_F(windows_run, bytes_do_not_depend_on_the_threads_and_ranges_join_to_the_whole) {
  // Some 300 KB of lines: read in 9 parts, on 3 threads and on 8.
  generated const history = make_history(30, 1200, 9, 7);
  // Makes sure that the text is still cut into parts; if it were small enough for one, the
  // comparisons between thread counts would show nothing about how parts are joined.
  ASSERT_EQ(part_starts(history.text, 3).size(), 8U);
  std::size_t const last = history.dates.size() - 1;
  write_file(work() / "history.txt", history.text);
  // Each run replaces windows.tsv, so the table made on one thread is read into `one` before the
  // next run starts.
  ASSERT_EQ(engine("--window 20 --step 3 --threads 1").exit_status, 0);
  std::string const one = read_file(work() / "windows.tsv");
  for (char const* threads : {"3", "8"}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(engine("--window 20 --step 3 --threads " + std::string{threads}).exit_status, 0);
    EXPECT_EQ(read_file(work() / "windows.tsv"), one);
  }

  std::istringstream lines{one};
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line + "\n",
            as_text_file("first_date\tlast_date\tmean_correlation\tfinite_pairs\tmarket_mode\t"
                         "tree_length\tsurvival\tcentral_series\tcentral_name\n"));
  // Windows of 21 dates every 3: the last ends on the last date.
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line + "\n");
  // Last dates run back from index 1199 by 3 to index 20, the earliest with 20 returns before it:
  // 1179 / 3 + 1 = 394 rows.
  ASSERT_EQ(rows.size(), (last - 20) / 3 + 1);
  // The first 21 characters are two dates of 10 and the tab between them.
  EXPECT_EQ(rows.back().substr(0, 21), history.dates[last - 20] + "\t" + history.dates[last]);
  // The first window has no survival; every series of 7 standing still, 4 of them,
  // leaves 26 moving series and 325 finite pairs of 435.
  std::vector<std::string> fields;
  std::istringstream first{rows.front()};
  // getline keeps empty fields between tabs, so the missing survival still takes its place at
  // index 6. The last field still has the row's newline.
  for (std::string field; std::getline(first, field, '\t');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 9U);
  EXPECT_EQ(fields[3], "325");
  EXPECT_EQ(fields[6], "");

  // Two ranges, split at a window's last date, give the whole table's lines.
  std::string const split = history.dates[last - 3 * 20];
  ASSERT_EQ(
      engine("--window 20 --step 3 --threads 3 --end " + history.dates[last - 3 * 21]).exit_status,
      0);
  std::string joined = read_file(work() / "windows.tsv");
  ASSERT_EQ(engine("--window 20 --step 3 --from " + split).exit_status, 0);
  std::string later = read_file(work() / "windows.tsv");
  // Drops the second table's header. The comparison then holds its first row to every field of the
  // whole table's, the survival included.
  joined += later.substr(later.find('\n') + 1);
  EXPECT_EQ(joined, one);
  // An --end after the last date means the last date.
  auto const beyond = engine("--window 20 --step 3 --end 2999-12-31");
  ASSERT_EQ(beyond.exit_status, 0) << beyond.standard_error;
  EXPECT_EQ(read_file(work() / "windows.tsv"), one);
}

TEST_F(windows_run, reads_carriage_return_line_ends_and_a_last_line_without_one) {
  // Small enough for one part, and big enough for eight.
  for (std::size_t const dates : {std::size_t{30}, std::size_t{5000}}) {
    SCOPED_TRACE(dates);
    generated const history = make_history(5, dates, 77);
    write_file(work() / "history.txt", history.text);
    ASSERT_EQ(engine("--window 20 --step 2 --threads 1").exit_status, 0);
    std::string const expected = read_file(work() / "windows.tsv");
    std::string crlf;
    for (char const c : history.text) crlf += c == '\n' ? std::string{"\r\n"} : std::string(1, c);
    // Takes off the final "\r\n", two characters, so that the last line ends with the file. The
    // expected table was made from the same lines with plain newlines, on one thread.
    crlf.resize(crlf.size() - 2);
    write_file(work() / "history.txt", crlf);
    auto const run = engine("--window 20 --step 2 --threads 8");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_EQ(read_file(work() / "windows.tsv"), expected);
  }
}

TEST_F(windows_run, refuses_each_bad_history_in_one_line_and_leaves_the_outputs) {
  std::string const header = "date\tA\tB\n";
  std::string const good = "2020-01-02\t10\t20\n2020-01-03\t11\t21\n2020-01-06\t12\t20.5\n";
  struct row {
    std::string history;
    std::string arguments;
    std::string message;  // after "price_correlation_windows: "
  };
  // Built through fs::path, so that the separator after the dot is the platform's own, as in the
  // engine's messages.
  std::string const file = (fs::path{"."} / "history.txt").string();
  // A window of W returns needs W + 1 dates, hence 3 dates are refused for a window of 3. With 2,
  // the first window ends on the third date, 2020-01-06, so an --end of 2020-01-03 comes too
  // early. A carriage return inside a line is part of its field and is shown as \x0d.
  std::vector<row> const rows = {
      {header + good + "2020-02-30\t1\t2\n", "--window 2",
       file + ": line 5: \"2020-02-30\" is not a date written YYYY-MM-DD"},
      {header + good + "20200107\t1\t2\n", "--window 2",
       file + ": line 5: \"20200107\" is not a date written YYYY-MM-DD"},
      {header + good + "2020-01-06\t1\t2\n", "--window 2",
       file + ": line 5: 2020-01-06 does not come after 2020-01-06; dates must increase, oldest "
              "first"},
      {header + good + "2020-01-01\t1\t2\n", "--window 2",
       file + ": line 5: 2020-01-01 does not come after 2020-01-06; dates must increase, oldest "
              "first"},
      {header + good + "2020-01-07\t1\n", "--window 2",
       file + ": line 5: holds 2 fields; 3 are needed: the date and one price per series"},
      {header + good + "2020-01-07\t1\t2\t3\n", "--window 2",
       file + ": line 5: holds 4 fields; 3 are needed: the date and one price per series"},
      {header + "\n" + good, "--window 2",
       file + ": line 2: holds 1 fields; 3 are needed: the date and one price per series"},
      {header + good + "2020-01-07\t0\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \"0\" is not a positive decimal number such as 123.45"},
      {header + good + "2020-01-07\t1\t-2\n", "--window 2",
       file + ": line 5: price 2 (B): \"-2\" is not a positive decimal number such as 123.45"},
      {header + good + "2020-01-07\t1e999\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \"1e999\" is not a positive decimal number such as 123.45"},
      {header + good + "2020-01-07\tnan\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \"nan\" is not a positive decimal number such as 123.45"},
      {header + good + "2020-01-07\t1,5\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \"1,5\" is not a positive decimal number such as 123.45"},
      // Of the usual price's form, which is read at once, yet no price.
      {header + good + "2020-01-07\t0.0000\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \"0.0000\" is not a positive decimal number such as 123.45"},
      {header + good + "2020-01-07\t12.5 \t2\n2020-01-08\t1\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \"12.5 \" is not a positive decimal number such as 123.45"},
      {header + good + "2020-01-07\t12.5\r\t2\n2020-01-08\t1\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \"12.5\\x0d\" is not a positive decimal number such as "
              "123.45"},
      // A line's count of fields is said before its date, and its date before its prices.
      {header + good + "2020-01-07\tx\t2\t3\n", "--window 2",
       file + ": line 5: holds 4 fields; 3 are needed: the date and one price per series"},
      {header + good + "2020-02-30\tx\t2\n", "--window 2",
       file + ": line 5: \"2020-02-30\" is not a date written YYYY-MM-DD"},
      {header + good + "2020-01-05\t1\tx\n", "--window 2",
       file + ": line 5: 2020-01-05 does not come after 2020-01-06; dates must increase, oldest "
              "first"},
      {header + good + "2020-01-07\t\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \"\" is not a positive decimal number such as 123.45"},
      {header + good + "2020-01-07\t 1\t2\n", "--window 2",
       file + ": line 5: price 1 (A): \" 1\" is not a positive decimal number such as 123.45"},
      {header + good, "--window 1", "--window 1: a window needs 2 returns or more"},
      {header + good, "--window 3", file + ": holds 3 dates; a window of 3 returns needs 4"},
      {header + good, "", file + ": holds 3 dates; a window of 252 returns needs 253"},
      {"date\tA\n2020-01-02\t10\n2020-01-03\t11\n2020-01-06\t12\n", "--window 2",
       file + ": line 1: names 1 series; 2 or more are needed"},
      {"day\tA\tB\n" + good, "--window 2",
       file + ": line 1: the header must start with \"date\" and a tab, then the series' names"},
      {"", "--window 2", file + ": is empty; it needs a header line"},
      {header + good, "--window 2 --end 2020-01-03",
       "--end 2020-01-03: comes before the first window's last date, 2020-01-06"},
      {header + good, "--window 2 --step 1 --from 2020-01-07",
       "--from 2020-01-07: no window ends between it and 2020-01-06"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.message);
    write_file(work() / "history.txt", r.history);
    expect_refused(r.arguments, r.message);
  }
  // An output that cannot be replaced: nothing is, and no temporary file stays.
  write_file(work() / "history.txt", header + good);
  // The last refusal above left all four outputs holding "earlier\n". The history is good now, so
  // the directory in the place of distance.txt is the one reason to refuse, and cross.txt must be
  // found unchanged.
  fs::remove(work() / "distance.txt");
  fs::create_directory(work() / "distance.txt");
  auto const blocked = engine("--window 2");
  EXPECT_EQ(blocked.exit_status, 1);
  EXPECT_EQ(blocked.standard_error,
            as_text_file("price_correlation_windows: " + (fs::path{"."} / "distance.txt").string() +
                         ": is a directory; it cannot be replaced by a file\n"));
  EXPECT_EQ(read_file(work() / "cross.txt"), "earlier\n");
  // The directory counts as an entry: with the three other outputs and the history there are 5.
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator{}), 5);
  fs::remove(work() / "distance.txt");

  fs::remove(work() / "history.txt");
  auto const missing = engine();
  EXPECT_EQ(missing.exit_status, 1);
  // Compares the start alone, since the reason after it may differ between systems. rfind from
  // position 0 can match nowhere but at the start.
  EXPECT_EQ(
      missing.standard_error.rfind("price_correlation_windows: " + file + ": cannot be read: ", 0),
      0U)
      << missing.standard_error;
}

// A history read in parts on several threads: of faults in several parts, at a part's
// first line and on the line before it, the one refused is the first in the file, with
// the same message on any number of threads.
TEST_F(windows_run, refuses_the_first_bad_line_of_the_file_whatever_the_threads) {
  generated const history = make_history(20, 1600, 5);
  // Some 275 KB of lines: 8 parts, on 3 threads as on 8.
  std::vector<std::size_t> const starts = part_starts(history.text, 8);
  ASSERT_EQ(starts.size(), 7U);
  // The parts must be the same on 3 threads as on 8, since the faults are placed by the starts for
  // 8 and have to fall on part borders in both runs.
  ASSERT_EQ(part_starts(history.text, 3), starts);
  // The file's line number of the line that starts at `offset`.
  auto const line_at = [&](std::size_t offset) {
    return static_cast<std::size_t>(
               std::count(history.text.begin(),
                          history.text.begin() + static_cast<std::ptrdiff_t>(offset), '\n')) +
           1;
  };
  std::string const file = (fs::path{"."} / "history.txt").string();
  // Each fault keeps the line's length, so that the parts stay where they are.
  enum class fault { date_repeated, date_earlier, date_form, fields, price };
  struct placed {
    std::size_t line;  // the file's, 2 for the first date
    fault what;
  };
  auto const message = [&](placed const& p) {
    std::size_t const d = p.line - 2;
    std::string const at = file + ": line " + std::to_string(p.line) + ": ";
    switch (p.what) {
      case fault::date_repeated:
        return at + history.dates[d - 1] + " does not come after " + history.dates[d - 1] +
               "; dates must increase, oldest first";
      case fault::date_earlier:
        return at + history.dates[d - 2] + " does not come after " + history.dates[d - 1] +
               "; dates must increase, oldest first";
      case fault::date_form: {
        std::string shown = history.dates[d];
        shown[4] = '/';
        return at + "\"" + shown + "\" is not a date written YYYY-MM-DD";
      }
      case fault::fields:
        return at + "holds 20 fields; 21 are needed: the date and one price per series";
      case fault::price:
        // Leaves the switch for the return after it, which builds the price's message.
        break;
    }
    return at + "price 7 (S7): \"x" + history.prices[d][6].substr(1) +
           "\" is not a positive decimal number such as 123.45";
  };
  auto const with_faults = [&](std::vector<placed> const& faults) {
    std::vector<std::string> lines;
    std::istringstream in{history.text};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Faults are applied in turn to the same lines, so two can fall on one line. The dates put in
    // come from the unchanged history, whatever an earlier fault did to the line before.
    for (placed const& p : faults) {
      std::string& line = lines[p.line - 1];
      std::size_t const d = p.line - 2;
      switch (p.what) {
        case fault::date_repeated:
          line.replace(0, 10, history.dates[d - 1]);
          break;
        case fault::date_earlier:
          line.replace(0, 10, history.dates[d - 2]);
          break;
        case fault::date_form:
          line[4] = '/';
          break;
        case fault::fields:
          // A digit in place of the last tab joins the last two prices into one field: 20 fields
          // instead of 21, in as many bytes.
          line[line.rfind('\t')] = '0';
          break;
        case fault::price: {
          std::size_t field = 0;
          // Field 0 is the date, so the start after the seventh tab is that of S7, which is
          // prices[d][6] in the message.
          for (int tab = 0; tab < 7; ++tab) field = line.find('\t', field) + 1;
          line[field] = 'x';
          break;
        }
      }
    }
    std::string text;
    for (std::string const& line : lines) text += line + "\n";
    return text;
  };
  // The file's line of part k's first line, k from 2 to 8.
  auto const first_line_of = [&](std::size_t k) { return line_at(starts[k - 2]); };
  struct row {
    std::vector<placed> faults;  // the first in the file is the one refused
    const char* why;
  };
  // The first fault listed in each row must come first in the file, as the expected message is
  // made from it; the others may stand in any order. Where two share a line, the one reported
  // first by the engine leads.
  std::vector<row> const rows = {
      {{{first_line_of(3), fault::date_repeated},
        {first_line_of(6) + 5, fault::price},
        {first_line_of(8), fault::fields}},
       "a part's first date is not after the date before the part"},
      {{{first_line_of(2), fault::fields}, {first_line_of(6), fault::date_earlier}},
       "a part's first line holds too few fields"},
      {{{first_line_of(4) - 1, fault::date_form}, {first_line_of(4), fault::date_earlier}},
       "a part's first date is after a date that is none, on the part before's last line"},
      {{{first_line_of(6) - 1, fault::price}, {first_line_of(6), fault::date_repeated}},
       "the last line of the part before it is refused for a price"},
      {{{first_line_of(4), fault::date_repeated}, {first_line_of(4), fault::price}},
       "one line's date comes before its prices"},
      {{{9, fault::date_earlier},
        {first_line_of(3), fault::fields},
        {first_line_of(2), fault::price}},
       "the first part's fault comes first"},
      {{{first_line_of(8) + 1, fault::price},
        {first_line_of(8) + 2, fault::fields},
        {line_at(history.text.size()) - 1, fault::date_form}},
       "all faults in the last part, the last line among them"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.why);
    write_file(work() / "history.txt", with_faults(r.faults));
    std::string const expected = message(r.faults.front());
    // A count of 1 allows 4 parts at most where 3 and 8 allow all 8, so the message is also held
    // against another division of the file.
    for (char const* threads : {"1", "3", "8"}) {
      SCOPED_TRACE(threads);
      expect_refused("--step 1 --threads " + std::string{threads}, expected);
    }
  }
}

TEST_F(windows_run, a_wrong_command_line_gets_its_reason_and_the_usage) {
  // Two dates are too few for any window, so an argument wrongly let through would end in a
  // refusal with status 1 and no usage, not in the 2 expected below.
  write_file(work() / "history.txt", "date\tA\tB\n2020-01-02\t10\t20\n2020-01-03\t11\t21\n");
  std::string const usage =
      "usage: price_correlation_windows [--window W] [--step S] [--from DATE] [--end DATE] "
      "[--threads K] [--matrices] [RUN_DIRECTORY]\n";
  struct row {
    std::string arguments;
    std::string message;
  };
  // "-3" after --window is taken as its value, while "-x" on its own is an option. A window of 1
  // is not listed here: it is refused with status 1 and without the usage, like a bad history.
  std::vector<row> const rows = {
      {"--window x", "--window x: not a whole number"},
      {"--window -3", "--window -3: not a whole number"},
      {"--step 0", "--step 0: must be 1 or more"},
      {"--threads 0", "--threads 0: must be 1 or more"},
      {"--step", "--step needs a value"},
      {"--end 2020-13-01", "--end 2020-13-01: not a date written YYYY-MM-DD"},
      {"--from 2020-01-03", "--from needs --step"},
      {"--matrices", "--matrices needs --step"},
      {"--speed 2", "unknown option --speed"},
      {"-x", "unknown option -x"},
      {". .", "one RUN_DIRECTORY at most"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.arguments);
    auto const run = engine(r.arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.standard_error,
              as_text_file("price_correlation_windows: " + r.message + "\n" + usage));
  }
  auto const help = engine("--help");
  EXPECT_EQ(help.exit_status, 0);
  // Help was asked for, so the usage comes on standard output with status 0, and more text may
  // follow it.
  EXPECT_EQ(help.standard_output.rfind(as_text_file(usage), 0), 0U);
  auto const version = engine("--version");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.standard_output,
            as_text_file("price_correlation_windows " PRICE_CORRELATION_VERSION "\n"));
  // --window=2, and the history of the directory named.
  fs::create_directory(work() / "run");
  write_file(work() / "run" / "history.txt",
             "date\tA\tB\n2020-01-02\t10\t20\n2020-01-03\t11\t21\n2020-01-06\t12\t20.5\n");
  // "run" is relative to work(), where the program starts. The outputs belong beside the history
  // that was read, in the directory named.
  auto const run = engine("--window=2 run");
  EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  EXPECT_TRUE(fs::exists(work() / "run" / "cross.txt"));
}

}  // namespace
}  // namespace price_correlation
