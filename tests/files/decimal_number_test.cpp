// SPDX-License-Identifier: MIT
// Decimal numbers: the grammar, where a number ends, and the nearest double of every
// form, on the plain path and on the careful one.
#include "files/decimal_number.hpp"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace price_correlation {
namespace {

// The careful way: the text matched byte by byte, then converted.
struct careful_reading {
  number_match match;
  conversion result;
  double value;
};

careful_reading read_carefully(std::string_view text) {
  number_match const match = match_number([text](std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : -1;
  });
  double value = 0.0;
  conversion result = conversion::ok;
  if (match.is_number) {
    result = convert_number(match.number, text.substr(0, match.length), value);
  }
  return {match, result, value};
}

// The plain way, with the text laid out as the reader's window holds it: white space
// after the number, and zeros after the end.
struct plain_reading {
  bool taken;
  std::size_t length;  // of the number, where taken
  double value;
};

// The usual price's path, where it takes the number, must agree with the plain one (and
// take the white space byte after it too).
plain_reading read_plainly(std::string_view text) {
  std::string window{text};
  window += ' ';
  window.append(word_bytes, '\0');
  char const* const begin = window.data();
  double value = 0.0;
  char const* const after = read_plain_number(begin, begin + text.size() + 1, value);
  double usual_value = 0.0;
  if (char const* const usual_after = read_usual_number(begin, usual_value)) {
    EXPECT_NE(after, nullptr) << "the usual path took what the plain one leaves";
    EXPECT_EQ(usual_after, after + 1) << "the usual path ends elsewhere";
    EXPECT_EQ(std::bit_cast<std::uint64_t>(usual_value), std::bit_cast<std::uint64_t>(value))
        << std::hexfloat << usual_value << " on the usual path";
  }
  if (after == nullptr) return {false, 0, 0.0};
  return {true, static_cast<std::size_t>(after - begin), value};
}

double exactly(std::string_view text) {
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

void expect_same_bits(double actual, double expected) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << std::hexfloat << actual << " != " << expected;
}

TEST(decimal_number, reads_every_decimal_form_correctly_rounded) {
  std::string const largest = "17976931348623157" + std::string(292, '0');
  struct case_ {
    std::string_view text;
    double expected;
    bool plain;  // the plain path reads it; else it leaves it to the careful one
    std::string_view why;
  };
  case_ const cases[] = {
      {"150", 150.0, true, "integer"},
      {"1.5e2", 150.0, false, "exponent form equals the plain decimal"},
      {"1.5E+2", 150.0, false, "capital E and signed exponent"},
      {"15000e-2", 150.0, false, "negative exponent"},
      {"+150", 150.0, true, "leading plus"},
      {"-2.25", -2.25, true, "negative price as it stands"},
      {".5", 0.5, true, "no integer digits"},
      {".123456789", 0.123456789, true, "no integer digits and a fraction longer than a word"},
      {"-.00525049012", -0.00525049012, true, "the same, negative"},
      {"1234.5678", 1234.5678, true, "eight digits around the point"},
      {"12345.6789", 12345.6789, true, "nine digits around the point"},
      {"5.", 5.0, true, "no fraction digits"},
      {"12345678.", 12345678.0, true, "eight integer digits and a point: a full word, no fraction"},
      {"5.e3", 5000.0, false, "no fraction digits before the exponent"},
      {"0.1", 0x1.999999999999ap-4, true, "inexact decimal, nearest double"},
      {"123.456789", exactly("123.456789"), true, "typical price"},
      {"00012.50", 12.5, true, "leading and trailing zeros"},
      {"199.062", 199.062, true, "a zero after the point, where a borrow flags it"},
      {"1.000", 1.0, true, "only zeros after the point"},
      {"349.9700", 349.97, true, "the fraction runs to the end of a word"},
      {"1234567.", 1234567.0, true, "seven digits and a point fill a word"},
      {"0.000000000000000000000000001", 1e-27, false, "beyond the exact powers of ten"},
      {"9007199254740993", 0x1p53, false, "mantissa above 2^53 rounds to even"},
      {"3.14159265358979323846264338327950288", 0x1.921fb54442d18p+1, false, "more than 19 digits"},
      {largest, 0x1.fffffffffffffp+1023, false, "largest double written out"},
      {"1e-310", 0x0.012688b70e62bp-1022, false, "subnormal"},
      {"4.9e-324", 0x0.0000000000001p-1022, false, "smallest subnormal"},
      {"1e-400", 0.0, false, "too small reads as zero"},
      {"0e999999999999", 0.0, false, "zero with a huge exponent"},
      {"-0", -0.0, true, "negative zero keeps its sign"},
      {"-1e-400", -0.0, false, "too small and negative reads as negative zero"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string{c.text} + ": " + std::string{c.why});
    careful_reading const careful = read_carefully(c.text);
    ASSERT_TRUE(careful.match.is_number);
    EXPECT_EQ(careful.match.length, c.text.size());
    EXPECT_EQ(careful.result, conversion::ok);
    expect_same_bits(careful.value, c.expected);
    plain_reading const plain = read_plainly(c.text);
    ASSERT_EQ(plain.taken, c.plain);
    if (!plain.taken) continue;
    EXPECT_EQ(plain.length, c.text.size());
    expect_same_bits(plain.value, c.expected);
  }
}

// The usual path takes the usual price and the white space after it, and leaves every
// other form, and any number not followed by white space, to the plain path.
TEST(decimal_number, the_usual_path_takes_only_short_numbers_with_a_point) {
  struct case_ {
    std::string_view text;  // as the window holds it: zeros follow
    std::size_t taken;      // bytes taken, 0 where it is left
  };
  case_ const cases[] = {
      {"358.61\t", 7},    {"39.3954\n", 8},   {"0.5 ", 4},   {"349.9700\r\n", 9},
      {"1.5\v", 4},       {"1.5\f", 4},       {"7.\t", 3},   {"1234567.\t", 9},
      {"1.5x", 0},        {"1.5e2 ", 0},      {"1.5.2 ", 0}, {"1.5", 0},
      {"150 ", 0},        {"-2.25 ", 0},      {"+2.25 ", 0}, {".5 ", 0},
      {"12345678.\t", 0}, {"1234.56789 ", 0}, {"1,5 ", 0},   {"1.5\xff ", 0},
      {"1\xe9.5 ", 0},    {"1.5\x85\t", 0},   {"", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string{c.text});
    std::string window{c.text};
    window.append(word_bytes + 1, '\0');
    double value = -1.0;
    char const* const after = read_usual_number(window.data(), value);
    if (c.taken == 0 || !decimal_detail::word_at_a_time) {
      EXPECT_EQ(after, nullptr);
      continue;
    }
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(after - window.data()), c.taken);
    std::size_t const length = c.text.find_first_of(" \t\n\v\f\r");
    expect_same_bits(value, exactly(c.text.substr(0, length)));
  }
}

TEST(decimal_number, the_plain_path_leaves_a_number_that_reaches_the_end_of_its_text) {
  // The end of the reader's window: the digits may go on in the next read.
  for (std::string_view const text : {"150", "123.4567", "-.00525049012", "5."}) {
    SCOPED_TRACE(text);
    std::string window{text};
    window.append(word_bytes, '\0');
    double value = 0.0;
    EXPECT_EQ(read_plain_number(window.data(), window.data() + text.size(), value), nullptr);
  }
}

TEST(decimal_number, ends_where_it_cannot_go_on) {
  struct case_ {
    std::string_view text;
    double first;
    std::string_view rest;  // the text after the first number
  };
  case_ const cases[] = {
      {"1.5-2.5", 1.5, "-2.5"}, {"1e5+3", 1e5, "+3"},
      {"2..5", 2.0, ".5"},      {"15.3.005250490", 15.3, ".005250490"},
      {"7.25 8", 7.25, " 8"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t const length = c.text.size() - c.rest.size();
    careful_reading const careful = read_carefully(c.text);
    ASSERT_TRUE(careful.match.is_number);
    EXPECT_EQ(careful.match.length, length);
    expect_same_bits(careful.value, c.first);
    plain_reading const plain = read_plainly(c.text);
    if (!plain.taken) continue;  // exponent forms are the careful path's
    EXPECT_EQ(plain.length, length);
    expect_same_bits(plain.value, c.first);
  }
}

TEST(decimal_number, text_that_is_no_number) {
  struct case_ {
    std::string_view text;
    std::size_t length;  // how much of it looked like a number
    std::string_view why;
  };
  case_ const cases[] = {
      {".", 0, "a point without digits"},
      {"+", 0, "a sign without digits"},
      {"-.e5", 0, "an exponent without digits before it"},
      {"e5", 0, "an exponent alone"},
      {"1e", 2, "an exponent mark without digits"},
      {"1e+", 3, "a signed exponent without digits"},
      {"inf", 0, "no infinity"},
      {"nan", 0, "no not-a-number"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string{c.text} + ": " + std::string{c.why});
    careful_reading const careful = read_carefully(c.text);
    EXPECT_FALSE(careful.match.is_number);
    EXPECT_EQ(careful.match.length, c.length);
    EXPECT_FALSE(read_plainly(c.text).taken);
  }
}

TEST(decimal_number, a_number_beyond_the_largest_double_is_out_of_range) {
  for (std::string_view const text : {"-1.8e308", "1e99999999999999999999"}) {
    SCOPED_TRACE(text);
    careful_reading const careful = read_carefully(text);
    ASSERT_TRUE(careful.match.is_number);
    EXPECT_EQ(careful.match.length, text.size());
    EXPECT_EQ(careful.result, conversion::out_of_range);
    EXPECT_FALSE(read_plainly(text).taken);
  }
}

}  // namespace
}  // namespace price_correlation
