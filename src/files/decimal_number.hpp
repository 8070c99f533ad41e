// SPDX-License-Identifier: MIT
// Decimal numbers as a price file writes them: matching their text and converting it to
// the nearest double. The usual price takes a fast path of whole 64-bit words and one
// exact division; every other form is matched digit by digit and converted carefully.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace price_correlation {

/// Bytes the fast path may read at and after the end of its text.
inline constexpr std::size_t word_bytes = 8;

/// What the matcher took of one number: its sign, up to 19 significant digits as an
/// integer, and the power of ten that scales them.
struct decimal {
  bool negative = false;
  std::uint64_t mantissa = 0;
  int digits = 0;          // significant digits held in mantissa
  bool truncated = false;  // a non-zero digit beyond the nineteenth was dropped
  std::int64_t exponent = 0;
};

/// What match_number found: how much text it took, whether that is a whole number (an
/// 'e' with no exponent digits after it leaves a number-shaped text that is none), and
/// the number.
struct number_match {
  std::size_t length = 0;  // 0 where no number starts
  bool is_number = false;
  decimal number;
};

/// What convert_number made of a matched number.
enum class conversion { ok, out_of_range };

namespace decimal_detail {

// Every power of ten up to 10^22 is exact as a double, so a decimal mantissa below
// 2^53 times or divided by one of them is one correctly rounded operation.
inline constexpr std::array<double, 23> exact_powers_of_ten{
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t exact_mantissa_limit = std::uint64_t{1} << 53;
inline constexpr int mantissa_digit_limit = 19;  // so that the mantissa never overflows 64 bits
inline constexpr std::int64_t exponent_limit = 1'000'000'000;  // saturates absurd exponents

constexpr bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// Digits are taken eight at a time as one 64-bit word, on machines that store words
// with their first byte lowest.
inline constexpr bool word_at_a_time = std::endian::native == std::endian::little;

constexpr std::uint64_t every_byte(std::uint64_t byte) noexcept {
  return byte * 0x0101010101010101ULL;
}

inline std::uint64_t load_word(char const* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The top bit of each of the word's bytes that may not be a decimal digit, first byte
// lowest. A byte below '0' borrows and one above '9' carries, setting its top bit;
// borrows and carries only reach later bytes, so the first flagged byte is the first
// non-digit, and every byte before it is a digit.
inline std::uint64_t non_digit_flags(std::uint64_t word) noexcept {
  return ((word - every_byte('0')) | (word + every_byte(0x46))) & every_byte(0x80);
}

// How many of the word's bytes, first byte first, are decimal digits.
inline int leading_digits(std::uint64_t word) noexcept {
  std::uint64_t const flags = non_digit_flags(word);
  return flags == 0 ? 8 : std::countr_zero(flags) / 8;
}

// The C locale's white space: space, and tab, line feed, vertical tab, form feed and
// carriage return, which are 9 to 13.
constexpr bool is_space(unsigned char c) noexcept {
  constexpr std::uint64_t spaces =
      1ULL << ' ' | 1ULL << '\t' | 1ULL << '\n' | 1ULL << '\v' | 1ULL << '\f' | 1ULL << '\r';
  return c <= ' ' && ((spaces >> c) & 1) != 0;
}

// is_space for every byte, looked up in one step.
inline constexpr std::array<bool, 256> white_space = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) table[c] = is_space(static_cast<unsigned char>(c));
  return table;
}();

// The number of the first `count` (1 to 8) bytes of the word, each a digit's value 0 to 9.
inline std::uint64_t number_of_digit_values(std::uint64_t values, unsigned count) noexcept {
  // Moved to the top of the word, the digits leave zeros before them: leading zeros.
  std::uint64_t v = values << (8 * (8 - count));
  v = v * 10 + (v >> 8);  // pairs of digits
  v = ((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)) +
       ((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))) >>
      32;
  return v;
}

// The value of the first `count` (1 to 8) bytes of the word, all digits. Later bytes may
// borrow from each other; only earlier ones count.
inline std::uint64_t digits_value(std::uint64_t word, unsigned count) noexcept {
  return number_of_digit_values(word - every_byte('0'), count);
}

inline constexpr std::array<std::uint64_t, 9> integer_powers_of_ten{
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

// Appends the run of digits at p to the mantissa and returns its end. More than 19
// digits wrap the mantissa; callers count the digits and do not use it then. Needs
// word_bytes readable bytes at and after the end of the run.
[[gnu::always_inline]] inline char const* take_digits(char const* p,
                                                      std::uint64_t& mantissa) noexcept {
  if constexpr (word_at_a_time) {
    for (;;) {
      std::uint64_t const word = load_word(p);
      int const count = leading_digits(word);
      if (count == 0) return p;
      mantissa = mantissa * integer_powers_of_ten[static_cast<std::size_t>(count)] +
                 digits_value(word, static_cast<unsigned>(count));
      p += count;
      if (count < 8) return p;
    }
  } else {
    while (is_digit(*p)) mantissa = mantissa * 10 + static_cast<unsigned char>(*p++ - '0');
    return p;
  }
}

}  // namespace decimal_detail

/// Reads the number at p if it has the form of nearly every price, such as "358.61\t":
/// one to seven digits, a point and digits, eight bytes at most, then a white space byte.
/// Returns the byte after that white space, or nullptr to leave the number to
/// read_plain_number (always, where words are not read a word at a time). Needs
/// word_bytes + 1 readable bytes from p; zeros after the text end any number there.
[[gnu::always_inline]] inline char const* read_usual_number(char const* p, double& value) noexcept {
  using namespace decimal_detail;
  if constexpr (word_at_a_time) {
    // A digit's byte becomes its value, and every other byte a value above 9.
    std::uint64_t const values = load_word(p) ^ every_byte('0');
    // The top bit of each byte above 9. A byte above 0x89 carries into the next one, but
    // such a byte is no digit and no point, and only the flags of the point and of the
    // first byte after the point's digits are used: no carry reaches them.
    std::uint64_t const flags = ((values + every_byte(0x76)) | values) & every_byte(0x80);
    auto const point = static_cast<unsigned>(std::countr_zero(flags)) / 8;  // 8: none
    if (point - 1 < 7 && p[point] == '.') {
      // The digits after the point run to the next flag, or to the end of the word (8).
      auto const after = static_cast<unsigned>(std::countr_zero(flags & (flags - 1))) / 8;
      if (white_space[static_cast<unsigned char>(p[after])]) {
        char const* const next = p + after + 1;
        std::uint64_t const before_point = (std::uint64_t{1} << (8 * point)) - 1;
        // The digits without the point: those after it moved down one byte.
        std::uint64_t const digits = (values & before_point) | ((values >> 8) & ~before_point);
        // At most seven digits, exact, and an exact power of ten: one correct rounding, the
        // same as read_plain_number's.
        value = static_cast<double>(number_of_digit_values(digits, after - 1)) /
                exact_powers_of_ten[after - point - 1];
        return next;
      }
    }
  }
  static_cast<void>(p);
  static_cast<void>(value);
  return nullptr;
}

/// Reads the number at p if it has the form of almost every price: digits with an
/// optional fraction, no exponent, at most 19 digits and a mantissa exact in a double,
/// so that one division rounds it correctly. Returns its end, or nullptr to leave the
/// number to match_number and convert_number, as also when it reaches `end`, where the
/// text may go on. Needs word_bytes readable bytes from `end` on, the first of them no
/// part of a number (the reader keeps zeros there). Inline: it is the reader's hot loop.
[[gnu::always_inline]] inline char const* read_plain_number(char const* p, char const* end,
                                                            double& value) noexcept {
  using namespace decimal_detail;
  bool const negative = *p == '-';
  if (negative || *p == '+') ++p;
  if constexpr (word_at_a_time) {
    // The usual price, such as "123.4567": at most eight digits around a point, joined
    // into one word and converted at once.
    std::uint64_t const integer_word = load_word(p);
    int const integer_digits = leading_digits(integer_word);
    if (integer_digits < 8 && p[integer_digits] == '.') {
      char const* const fraction = p + integer_digits + 1;
      std::uint64_t const fraction_word = load_word(fraction);
      int const fraction_digits = leading_digits(fraction_word);
      int const digits = integer_digits + fraction_digits;
      char const* const after = fraction + fraction_digits;
      // Eight digits fill the word and may go on beyond it.
      if (digits != 0 && digits <= 8 && fraction_digits < 8 && after != end &&
          (*after | 0x20) != 'e') {
        std::uint64_t const integer_bytes =
            integer_word & ((std::uint64_t{1} << (8 * integer_digits)) - 1);
        std::uint64_t const joined = integer_bytes | fraction_word << (8 * integer_digits);
        double const magnitude =
            static_cast<double>(digits_value(joined, static_cast<unsigned>(digits))) /
            exact_powers_of_ten[static_cast<std::size_t>(fraction_digits)];
        value = negative ? -magnitude : magnitude;
        return after;
      }
    }
  }
  std::uint64_t mantissa = 0;
  char const* const integer = p;
  p = take_digits(p, mantissa);
  auto digits = static_cast<std::size_t>(p - integer);
  std::size_t fraction_digits = 0;
  if (*p == '.') {
    char const* const fraction = ++p;
    p = take_digits(p, mantissa);
    fraction_digits = static_cast<std::size_t>(p - fraction);
    digits += fraction_digits;
  }
  if (digits == 0 || digits > mantissa_digit_limit || p == end || *p == 'e' || *p == 'E' ||
      mantissa > exact_mantissa_limit) {
    return nullptr;
  }
  double const magnitude = static_cast<double>(mantissa) / exact_powers_of_ten[fraction_digits];
  value = negative ? -magnitude : magnitude;
  return p;
}

/// Matches the longest number-shaped text at the front of a text read through
/// `byte_at(at)`, which gives the byte at offset `at` (as unsigned char) or -1 beyond
/// the end: an optional sign, digits with an optional point and fraction (at least one
/// digit in all), and an optional exponent. Checks no length: that is the caller's.
template <class ByteAt>
number_match match_number(ByteAt&& byte_at) {
  using namespace decimal_detail;
  decimal number;  // a local of its own, so that its fields stay in registers
  std::size_t at = 0;
  int c = byte_at(at);
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    c = byte_at(++at);
  }
  bool any_digit = false;
  auto const take_digit = [&](bool fraction) {
    any_digit = true;
    auto const digit = static_cast<std::uint64_t>(c - '0');
    if (number.mantissa == 0 && digit == 0) {
      // Leading zeros carry no digit, only the place of the fraction's next digit.
      if (fraction) --number.exponent;
    } else if (number.digits < mantissa_digit_limit) {
      number.mantissa = number.mantissa * 10 + digit;
      ++number.digits;
      if (fraction) --number.exponent;
    } else {
      number.truncated = number.truncated || digit != 0;
      if (!fraction) ++number.exponent;
    }
  };
  while (is_digit(c)) {
    take_digit(false);
    c = byte_at(++at);
  }
  if (c == '.') {
    c = byte_at(++at);
    while (is_digit(c)) {
      take_digit(true);
      c = byte_at(++at);
    }
  }
  if (!any_digit) return {0, false, number};
  if (c == 'e' || c == 'E') {
    c = byte_at(++at);
    bool const negative_exponent = c == '-';
    if (c == '+' || c == '-') c = byte_at(++at);
    if (!is_digit(c)) return {at, false, number};
    std::int64_t exponent = 0;
    while (is_digit(c)) {
      exponent = std::min(exponent * 10 + (c - '0'), exponent_limit);
      c = byte_at(++at);
    }
    number.exponent += negative_exponent ? -exponent : exponent;
  }
  return {at, true, number};
}

/// Converts a matched number to the nearest double; `text` is the whole number as it
/// stands, sign included. Too small for a double reads as the nearest subnormal or a
/// zero of its sign; too large is out_of_range, and `value` is then not to be used.
conversion convert_number(const decimal& number, std::string_view text, double& value) noexcept;

}  // namespace price_correlation
