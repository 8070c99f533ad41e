// SPDX-License-Identifier: MIT
// The value text: six significant digits computed exactly from a double's bits, and
// the printf route for the values outside the exact one's range.
#include "files/value_text.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "arithmetic/wide_integer.hpp"

namespace price_correlation {
namespace {

constexpr int significant_digits = 6;
constexpr std::uint64_t smallest_six_digits = 100'000;
constexpr std::uint64_t beyond_six_digits = 1'000'000;

// Writes the exponent part, "e-005" or "e+12", with at least `width` digits.
char* write_exponent(char* out, int exponent, int width) noexcept {
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  char digits[4];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int pad = count; pad < width; ++pad) *out++ = '0';
  while (count != 0) *out++ = digits[--count];
  return out;
}

// The printf route: general notation with 6 significant digits, exactly as %.6g in
// the C locale, with the exponent padded to the wanted width.
char* format_by_to_chars(char* out, double value, int exponent_digits) noexcept {
  auto const [end, error] = std::to_chars(out, out + longest_value_text, value,
                                          std::chars_format::general, significant_digits);
  // The exponent comes with at least two digits; pad it to the wanted width.
  char* const e = static_cast<char*>(std::memchr(out, 'e', static_cast<std::size_t>(end - out)));
  if (e == nullptr) return end;
  char* const digits = e + 2;  // after the sign
  auto const width = end - digits;
  if (width >= exponent_digits) return end;
  auto const pad = exponent_digits - width;
  std::memmove(digits + pad, digits, static_cast<std::size_t>(width));
  std::memset(digits, '0', static_cast<std::size_t>(pad));
  return end + pad;
}

constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The six digits of n (100000 <= n < 1000000) into text[0..5], two at a time; returns how
// many there are without trailing zeros (the first digit is never 0).
[[gnu::always_inline]] inline int write_six_digits(char* text, std::uint32_t n) noexcept {
  std::memcpy(text, &digit_pairs[2 * (n / 10000)], 2);
  std::memcpy(text + 2, &digit_pairs[2 * (n / 100 % 100)], 2);
  std::memcpy(text + 4, &digit_pairs[2 * (n % 100)], 2);
  int count = significant_digits;
  while (text[count - 1] == '0') --count;
  return count;
}

// |value| · 10^k as an integer: the quotient, and how the remainder compares with
// one half (-1 below, 0 at, 1 above). Exact: value = mantissa · 2^-shift.
struct scaled {
  std::uint64_t quotient;
  int remainder_vs_half;
};

// For k up to 22 and 0 < shift < 128. 10^20 and above do not fit in 64 bits: the mantissa
// (below 2^53) takes a factor of 1000 first, which it can.
scaled scale(std::uint64_t mantissa, int shift, int k) noexcept {
  auto const index = static_cast<std::size_t>(k);
  wide::uint128 const product =
      k < 20 ? wide::multiply(mantissa, powers_of_ten[index])
             : wide::multiply(mantissa * powers_of_ten[3], powers_of_ten[index - 3]);
  return {wide::shift_right(product, shift), wide::compare_low_bits_with_half(product, shift)};
}

// The six significant digits and decimal exponent of a double, computed exactly in
// integers, for the values a correlation matrix holds: from about 1e-17 to 1e5.
// Returns nullptr for any other value, to be left to the printf route.
char* format_exactly(char* out, double value, int exponent_digits) noexcept {
  auto const bits = std::bit_cast<std::uint64_t>(value);
  bool const negative = (bits >> 63) != 0;
  auto const biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t const fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased_exponent == 0) {
    if (fraction != 0) return nullptr;  // subnormal
    if (negative) *out++ = '-';
    *out++ = '0';
    return out;
  }
  if (biased_exponent == 0x7ff) return nullptr;  // infinite
  std::uint64_t const mantissa = fraction | (std::uint64_t{1} << 52);
  int const binary_exponent = biased_exponent - 1075;  // value = mantissa · 2^binary_exponent
  // floor(log10(2^(binary_exponent + 52))): the decimal exponent, or one below it.
  int decimal_exponent = ((binary_exponent + 52) * 78913) >> 18;
  int k = significant_digits - 1 - decimal_exponent;
  if (k < 1 || k > 22 || binary_exponent < -127) return nullptr;
  int const shift = -binary_exponent;
  scaled digits = scale(mantissa, shift, k);
  if (digits.quotient >= beyond_six_digits) {
    ++decimal_exponent;
    --k;
    digits = scale(mantissa, shift, k);
  }
  // Round half to even on the exact value, as printf does.
  std::uint64_t n = digits.quotient;
  if (digits.remainder_vs_half > 0 || (digits.remainder_vs_half == 0 && (n & 1) != 0)) ++n;
  if (n == beyond_six_digits) {
    n = smallest_six_digits;
    ++decimal_exponent;
  }
  // Room for copying six bytes from any digit on; the output has room for six more too.
  char text[2 * significant_digits] = {};
  int const count = write_six_digits(text, static_cast<std::uint32_t>(n));
  // Copies digits [from, to) with one fixed-size move that may write past them.
  auto const copy = [&out, &text](int from, int to) {
    std::memcpy(out, text + from, significant_digits);
    if (to > from) out += to - from;
  };
  if (negative) *out++ = '-';
  if (decimal_exponent < -4 || decimal_exponent >= significant_digits) {
    *out++ = text[0];
    if (count > 1) *out++ = '.';
    copy(1, count);
    return write_exponent(out, decimal_exponent, exponent_digits);
  }
  if (decimal_exponent < 0) {
    std::memcpy(out, "0.0000", 6);  // "0." and the zeros after the point
    out += 1 - decimal_exponent;
    copy(0, count);
    return out;
  }
  int const integer_digits = decimal_exponent + 1;
  copy(0, integer_digits);
  if (count > integer_digits) *out++ = '.';
  copy(integer_digits, count);
  return out;
}

// The values of a correlation or a distance, |value| from 2^-13 (about 1.2e-4) to 2, whose
// text has no exponent: the six digits from one rounded product instead of exact integers.
// y = |value| · 10^k lies below 2^20, so it is within 2^-34 of the exact product; where it
// is not within 2^-30 of a half, its rounding to an integer is the exact product's, and the
// text is format_exactly's. Returns nullptr otherwise (a tie or near one, any other value).
char* format_near_one(char* out, double value) noexcept {
  auto const bits = std::bit_cast<std::uint64_t>(value);
  std::uint64_t const magnitude_bits = bits & ~(std::uint64_t{1} << 63);
  constexpr std::uint64_t lowest = 0x3f20000000000000;  // 2^-13
  constexpr std::uint64_t beyond = 0x4000000000000000;  // 2
  if (magnitude_bits - lowest >= beyond - lowest) return nullptr;
  double const magnitude = std::bit_cast<double>(magnitude_bits);
  // floor(log10(2^binary_exponent)): the decimal exponent, or one below it.
  int const binary_exponent = static_cast<int>(magnitude_bits >> 52) - 1023;
  int decimal_exponent = (binary_exponent * 78913) >> 18;
  static constexpr std::array<double, 10> scales{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  double y =
      magnitude * scales[static_cast<std::size_t>(significant_digits - 1 - decimal_exponent)];
  if (y >= 1e6) {
    if (y == 1e6) return nullptr;  // the exact product may be just below
    ++decimal_exponent;
    y = magnitude * scales[static_cast<std::size_t>(significant_digits - 1 - decimal_exponent)];
  }
  // y is below 2^20: the signed conversion, one instruction, truncates it.
  auto const whole = static_cast<std::int64_t>(y);
  double const fraction = y - static_cast<double>(whole);  // exact
  auto n = static_cast<std::uint64_t>(whole);
  if (std::fabs(fraction - 0.5) <= 0x1p-30) return nullptr;
  if (fraction > 0.5) ++n;
  if (n == beyond_six_digits) {
    n = smallest_six_digits;
    ++decimal_exponent;
  }
  char digits[8];
  int const count = write_six_digits(digits, static_cast<std::uint32_t>(n));
  if ((bits >> 63) != 0) *out++ = '-';
  if (decimal_exponent < 0) {
    std::memcpy(out, "0.0000", 6);  // "0." and the zeros after the point
    out += 1 - decimal_exponent;
    std::memcpy(out, digits, significant_digits);
    return out + count;
  }
  out[0] = digits[0];
  if (count == 1) return out + 1;
  out[1] = '.';
  std::memcpy(out + 2, digits + 1, significant_digits - 1);
  return out + count + 1;
}

// Every value format_near_one leaves, out of line so that its short route stays short.
[[gnu::noinline]] char* format_other(char* out, double value, int exponent_digits) noexcept {
  if (char* const end = format_exactly(out, value, exponent_digits)) return end;
  return format_by_to_chars(out, value, exponent_digits);
}

}  // namespace

int exponent_digits_from_environment() {
  char const* const setting = std::getenv("PRINTF_EXPONENT_DIGITS");
  bool const two = setting != nullptr && setting[0] >= '0' && setting[0] <= '2';
  return two ? 2 : 3;
}

char* format_value(char* out, double value, int exponent_digits) noexcept {
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);  // whatever its sign bit
    return out + 3;
  }
  if (char* const end = format_near_one(out, value)) return end;
  return format_other(out, value, exponent_digits);
}

}  // namespace price_correlation
