// SPDX-License-Identifier: MIT
// The price reader: the number-to-cell mapping, layouts, a file read in pieces, and the
// place and diagnosis of every kind of bad input.
#include "files/price_reader.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.hpp"
#include "scratch_directory.hpp"

namespace price_correlation {
namespace {

using kind = read_problem::kind;

// A whole price file: `first` as its first numbers, then ones up to 5060 numbers.
std::string file_starting_with(std::string_view first, std::size_t numbers_in_first = 1) {
  // `numbers_in_first` must say how many numbers `first` already holds, since the loop adds only
  // the remainder. With "" and 2 the result is a tail of 5058 ones, each led by a space, to be put
  // after two numbers written elsewhere.
  std::string text{first};
  for (std::size_t k = numbers_in_first; k < prices_needed; ++k) text += " 1";
  return text + "\n";
}

// Numbers 1, 2, ..., 5060 laid out with the given separators.
std::string counting_file(std::string_view between, std::string_view end_of_day) {
  std::string text;
  for (std::size_t k = 0; k < prices_needed; ++k) {
    text += std::to_string(k + 1);
    // 5060 is a multiple of 20, so the last number gets `end_of_day` too and the text always ends
    // in a separator. Text appended by a test therefore starts a token of its own.
    text += (k + 1) % series_count == 0 ? end_of_day : between;
  }
  return text;
}

// Each case becomes "9 " plus its text, so the token under test starts at column 3 with one number
// read. Where the token opens with a valid number, as in "0x1p3" or "1,5", that digit counts as a
// second number and the problem moves to column 4. "2.5ex" stays whole at column 3, because an
// exponent mark without digits spoils the entire match.
TEST(price_reader, stops_at_the_first_token_that_is_not_a_number) {
  struct case_ {
    std::string_view text;  // at the start of the file, after one good number
    kind what;
    std::size_t numbers_read;
    std::size_t column;
    // The start of the offending text, at most 32 bytes of it.
    std::string_view quoted;
    // True only if bytes of the token were left out of the quote: 100 letters are cut to 32, while
    // a token of exactly 32 is quoted whole and is not cut.
    bool cut;
  };
  std::string const junk(100, 'a');
  std::string const huge_number(longest_number + 10, '7');
  // Whether a number that long would have a valid exponent is beyond the reader's window.
  std::string const huge_before_exponent = std::string(longest_number - 1, '7') + "e5";
  // Two digits fewer plus "e+5" gives longest_number + 1 characters, the same length as the
  // unsigned form above. The text runs out of room between the mark and its digits, so it must be
  // reported as too long and not as malformed.
  std::string const huge_before_exponent_sign = std::string(longest_number - 2, '7') + "e+5";
  // One character short of longest_number, so the missing exponent digits can be seen and the
  // verdict is a plain not_a_number.
  std::string const malformed_within_window = std::string(longest_number - 2, '7') + "e";
  // All the long cases begin with the same 32 sevens, so one view serves as the expected quote for
  // each. It points into `huge_number`, which must outlive the table.
  std::string_view const sevens = std::string_view{huge_number}.substr(0, 32);
  case_ const cases[] = {
      {"n/a", kind::not_a_number, 1, 3, "n/a", false},
      {"2.5ex", kind::not_a_number, 1, 3, "2.5ex", false},
      {"0x1p3", kind::not_a_number, 2, 4, "x1p3", false},
      {"1,5", kind::not_a_number, 2, 4, ",5", false},
      {std::string_view{"1\0"
                        "5",
                        3},
       kind::not_a_number, 2, 4,
       std::string_view{"\0"
                        "5",
                        2},
       false},
      {"\xef\xbb\xbf"
       "1",
       kind::not_a_number, 1, 3,
       "\xef\xbb\xbf"
       "1",
       false},
      {junk, kind::not_a_number, 1, 3, std::string_view{junk}.substr(0, 32), true},
      {std::string_view{junk}.substr(0, 32), kind::not_a_number, 1, 3,
       std::string_view{junk}.substr(0, 32), false},
      {"1e400", kind::out_of_range, 1, 3, "1e400", false},
      {huge_number, kind::too_long, 1, 3, sevens, true},
      {huge_before_exponent, kind::too_long, 1, 3, sevens, true},
      {huge_before_exponent_sign, kind::too_long, 1, 3, sevens, true},
      {malformed_within_window, kind::not_a_number, 1, 3, sevens, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.quoted);
    std::string const text = "9 " + std::string{c.text} + " 1 2 3\n";
    auto const reading = read_price_table(text);
    // Must be an ASSERT: the next line dereferences the problem.
    ASSERT_TRUE(reading.problem.has_value());
    auto const& problem = *reading.problem;
    EXPECT_EQ(problem.what, c.what);
    EXPECT_EQ(problem.numbers_read, c.numbers_read);
    EXPECT_EQ(problem.line, 1U);
    EXPECT_EQ(problem.column, c.column);
    EXPECT_EQ(problem.text, c.quoted);
    EXPECT_EQ(problem.text_is_cut, c.cut);
    // What was read stays; nothing from the bad token on looks like a price.
    EXPECT_EQ(reading.price_table[0][0], 9.0);
    // Number k lies at series k % 20, day k / 20, so this walks the cells in file order from the
    // first one not read. For "1,5" it starts at k = 2, as the 1 before the comma was stored.
    for (std::size_t k = c.numbers_read; k < prices_needed; ++k) {
      EXPECT_TRUE(std::isnan(reading.price_table[k % series_count][k / series_count])) << k;
    }
  }
}

// A line end is only white space to the mapping: the position of a number in the sequence alone
// decides its cell. The last case also shows that reading stops at number 5060, so the junk after
// it is no problem.
TEST(price_reader, maps_number_k_to_series_k_mod_20_on_day_k_div_20_in_any_layout) {
  struct case_ {
    std::string text;
    std::string_view why;
  };
  case_ const cases[] = {
      {counting_file("\t", "\n"), "20 per line"},
      {counting_file("\t", "\r\n"), "CR LF line ends"},
      {counting_file(" ", " "), "all on one line"},
      {counting_file("\n", "\n"), "one per line"},
      {counting_file(" \t\v\f", "\r\n\n  "), "any mix of white space"},
      {"\n\n  " + counting_file("\t", "\n") + "n/a 1e999 junk", "text after the last number"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.why);
    auto const reading = read_price_table(c.text);
    EXPECT_FALSE(reading.problem.has_value());
    for (std::size_t s = 0; s < series_count; ++s) {
      for (std::size_t d = 0; d < price_count; ++d) {
        // The number at index k = 20 * d + s is k + 1: series 14 on day 61 holds 1235. Whole
        // numbers this small are exact doubles, so plain equality will do.
        ASSERT_EQ(reading.price_table[s][d], static_cast<double>(20 * d + s + 1))
            << "series " << s << " day " << d;
      }
    }
  }
}

TEST(price_reader, gives_the_same_result_however_the_file_arrives_in_pieces) {
  std::string const good = counting_file("\t", "\r\n");
  // Offset 20000 is the third digit of 3548, which becomes "35x8". The reader takes 35 as a price
  // and then stops at the x, so cuts fall around a problem that directly follows a number.
  std::string const bad = counting_file("  ", "\n").replace(20000, 1, "x");
  // An exponent form, a run of blanks longer than several of the small pieces, and a number of 23
  // integer digits. With two numbers already present, the tail is asked for with a count of 2.
  std::string const longer =
      "0.125e1 " + std::string(300, ' ') + "12345678901234567890123.5" + file_starting_with("", 2);
  // Prices with a point, which the one-word path reads, cut by the pieces at every place.
  std::string decimals;
  for (std::size_t k = 0; k < prices_needed; ++k) {
    decimals +=
        std::to_string(k + 1) + "." + std::to_string(k % 997) + (k % 20 == 19 ? "\n" : "\t");
  }
  for (std::string const& text : {good, bad, longer, decimals}) {
    auto const whole = read_price_table(text);
    // Pieces of one byte put a cut between every two bytes, including inside each CR LF pair; the
    // larger sizes shift the cuts to other places within the numbers.
    for (std::size_t const chunk : std::vector<std::size_t>{1, 2, 3, 7, 64, 4093}) {
      SCOPED_TRACE(chunk);
      auto const pieces = read_price_table(text, chunk);
      ASSERT_EQ(pieces.problem.has_value(), whole.problem.has_value());
      if (whole.problem) {
        EXPECT_EQ(pieces.problem->what, whole.problem->what);
        EXPECT_EQ(pieces.problem->line, whole.problem->line);
        EXPECT_EQ(pieces.problem->column, whole.problem->column);
        EXPECT_EQ(pieces.problem->text, whole.problem->text);
      }
      for (std::size_t k = 0; k < prices_needed; ++k) {
        auto const a = pieces.price_table.values()[k];
        auto const b = whole.price_table.values()[k];
        // Bits are compared because the unread cells of the bad file are NaN, which never equals
        // itself.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << k;
      }
    }
  }
}

TEST(price_reader, places_a_problem_by_line_and_byte_column) {
  struct case_ {
    std::string text;
    std::size_t line;
    std::size_t column;
    std::size_t numbers_read;
  };
  case_ const cases[] = {
      {"1.5\t2.5\n  x", 2, 3, 2},
      {"1.5\t2.5\r\n  x", 2, 3, 2},
      {"1\n\n\n\n12 \t ?", 5, 6, 2},
      {counting_file("\t", "\n").replace(counting_file("\t", "\n").find("1255\t"), 4, "n/a"), 63,
       71, 1254},
  };
  for (auto const& c : cases) {
    // The last case is a whole price file, so only its start goes into the trace.
    SCOPED_TRACE(c.text.substr(0, 20));
    auto const reading = read_price_table(c.text);
    ASSERT_TRUE(reading.problem.has_value());
    EXPECT_EQ(reading.problem->line, c.line);
    EXPECT_EQ(reading.problem->column, c.column);
    EXPECT_EQ(reading.problem->numbers_read, c.numbers_read);
  }
}

TEST(price_reader, short_file_keeps_what_it_read_and_counts_it) {
  for (std::size_t const count : {std::size_t{0}, std::size_t{1}, prices_needed - 1}) {
    SCOPED_TRACE(count);
    // Leading white space makes the count of 0 a file that has bytes but no numbers.
    std::string text = "  \n";
    for (std::size_t k = 0; k < count; ++k) text += "2.5\n";
    auto const reading = read_price_table(text);
    ASSERT_TRUE(reading.problem.has_value());
    EXPECT_EQ(reading.problem->what, kind::too_few);
    EXPECT_EQ(reading.problem->numbers_read, count);
    EXPECT_EQ(reading.problem->line, 0U);
    for (std::size_t k = 0; k < prices_needed; ++k) {
      double const cell = reading.price_table[k % series_count][k / series_count];
      if (k < count) {
        EXPECT_EQ(cell, 2.5);
      } else {
        EXPECT_TRUE(std::isnan(cell));
      }
    }
  }
}

// Series and day are worked out from numbers_read and shown counting from 1: 1234 gives 1234 % 20
// + 1 = 15 and 1234 / 20 + 1 = 62. Line and column are printed as given. Bytes that cannot be
// shown appear as \x and two hex digits, a backslash is doubled so that it cannot be mistaken for
// one of these, and a cut quote ends in three dots.
TEST(price_reader, describes_each_problem_in_one_line) {
  struct case_ {
    read_problem problem;
    std::string_view expected;
  };
  case_ const cases[] = {
      {{kind::not_a_number, 1234, 62, 88, "n/a", false, 0},
       "pricesperday.txt:62:88: 'n/a' is not a number (price of series 15 on day 62)"},
      {{kind::not_a_number, 0, 1, 1,
        "\xef\xbb\xbf"
        "1\t\\",
        false, 0},
       "pricesperday.txt:1:1: '\\xef\\xbb\\xbf1\\x09\\\\' is not a number "
       "(price of series 1 on day 1)"},
      {{kind::not_a_number, 5059, 253, 150, "abcdefghijklmnopqrstuvwxyz012345", true, 0},
       "pricesperday.txt:253:150: 'abcdefghijklmnopqrstuvwxyz012345...' is not a number "
       "(price of series 20 on day 253)"},
      {{kind::out_of_range, 21, 2, 9, "1e400", false, 0},
       "pricesperday.txt:2:9: '1e400' is beyond the range of a double "
       "(price of series 2 on day 2)"},
      {{kind::too_long, 0, 1, 1, "11111111111111111111111111111111", true, 0},
       "pricesperday.txt:1:1: '11111111111111111111111111111111...' is too long to read as "
       "a number: 65536 characters or more (price of series 1 on day 1)"},
      {{kind::too_few, 5059, 0, 0, "", false, 0},
       "pricesperday.txt: holds 5059 numbers; 5060 are needed (253 days of 20 prices)"},
      {{kind::too_few, 1, 0, 0, "", false, 0},
       "pricesperday.txt: holds 1 number; 5060 are needed (253 days of 20 prices)"},
      {{kind::system_error, 0, 0, 0, "", false, ENOENT},
       "pricesperday.txt: No such file or directory"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(describe(c.problem, "pricesperday.txt"), c.expected);
  }
}

using price_reader_file = testing::scratch_directory;

TEST_F(price_reader_file, reports_what_the_system_says_when_the_file_cannot_be_read) {
  struct case_ {
    std::string_view name;
    std::string_view message;
  };
  std::filesystem::create_directory(path("folder"));
  case_ const cases[] = {
      {"missing.txt", "No such file or directory"},
      {"folder", testing::directory_open_message},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary path string lasts only until the end of this statement, so the pointer is good
    // during construction and no longer. A failure shows up in the reading's problem below.
    input_file input{path(c.name).string().c_str()};
    auto const reading = read_price_table(input);
    ASSERT_TRUE(reading.problem.has_value());
    EXPECT_EQ(reading.problem->what, kind::system_error);
    EXPECT_EQ(describe(*reading.problem, "pricesperday.txt"),
              "pricesperday.txt: " + std::string{c.message});
    for (double const price : reading.price_table.values()) EXPECT_TRUE(std::isnan(price));
  }
}

TEST_F(price_reader_file, reads_a_real_file_like_the_same_text_in_memory) {
  std::string const text = counting_file("\t", "\r\n") + "trailing text";
  testing::write_file(path("prices.txt"), text);
  input_file input{path("prices.txt").string().c_str()};
  auto const from_file = read_price_table(input);
  auto const from_memory = read_price_table(text);
  EXPECT_FALSE(from_file.problem.has_value());
  // A NaN would compare unequal, so this also proves that no cell was left unread.
  EXPECT_TRUE(std::equal(from_file.price_table.values().begin(),
                         from_file.price_table.values().end(),
                         from_memory.price_table.values().begin()));
}

TEST_F(price_reader_file, places_a_problem_in_a_crlf_file_where_the_text_in_memory_has_it) {
  // Windows reads a carriage return and line feed as one line feed; the columns of
  // the line before it must not move.
  std::string text = counting_file("\t", "\r\n");
  text.replace(text.find("\t1235\t") + 1, 4, "n/a");
  testing::write_file(path("prices.txt"), text);
  input_file input{path("prices.txt").string().c_str()};
  auto const from_file = read_price_table(input);
  ASSERT_TRUE(from_file.problem.has_value());
  EXPECT_EQ(describe(*from_file.problem, "prices.txt"),
            "prices.txt:62:71: 'n/a' is not a number (price of series 15 on day 62)");
}

TEST_F(price_reader_file, a_ctrl_z_byte_never_lets_a_cut_file_pass_as_whole) {
  // Windows's C library reads a text file only up to a Ctrl-Z byte (0x1a); elsewhere the
  // byte is text that is no number. Both read the same numbers before it, and fail.
  std::string const whole = counting_file("\t", "\r\n");
  // `at` is the first digit of 2527. Inserting the byte at `at` leaves that price unread, while at
  // + 2 splits it into 25 and 27, so one more number is counted.
  std::size_t const at = whole.find("\t2527\t") + 1;  // the number at index 2526
  struct case_ {
    std::string text;
    bool fails;
    std::size_t numbers_read;
    const char* why;
  };
  case_ const cases[] = {
      {whole.substr(0, at) + "\x1a" + whole.substr(at), true, 2526, "between two numbers"},
      {whole.substr(0, at + 2) + "\x1a" + whole.substr(at + 2), true, 2527,
       "inside a number, whose first digits are a number"},
      {whole + "\x1a" + "1 2 3\r\n", false, prices_needed, "after the last number"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.why);
    testing::write_file(path("prices.txt"), c.text);
    input_file input{path("prices.txt").string().c_str()};
    auto const reading = read_price_table(input);
    ASSERT_EQ(reading.problem.has_value(), c.fails);
    // The case that succeeds has no problem to look into.
    if (!c.fails) continue;
    EXPECT_EQ(reading.problem->numbers_read, c.numbers_read);
#ifdef _WIN32
    // Here the text seems to end at the byte, so the file merely looks short.
    EXPECT_EQ(reading.problem->what, kind::too_few);
#else
    EXPECT_EQ(reading.problem->what, kind::not_a_number);
#endif
    // The price at index 2526: its first digits where the byte cuts it, else unread.
    double const price = reading.price_table[6][126];
    if (c.numbers_read == 2527) {
      // The reader cannot tell 25 from a complete price, so it is stored; only the reported
      // problem shows that the file is not whole.
      EXPECT_EQ(price, 25.0);
    } else {
      EXPECT_TRUE(std::isnan(price)) << price;
    }
  }
}

}  // namespace
}  // namespace price_correlation
