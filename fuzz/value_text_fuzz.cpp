// SPDX-License-Identifier: MIT
// Fuzz target for the value text: every 64-bit pattern, read as a double, must be
// written as printf's %.6g writes it (with the tool's exponent width and unsigned nan)
// and must read back as the value rounded to 6 significant digits.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "files/value_text.hpp"

namespace {

using price_correlation::format_value;
using price_correlation::longest_value_text;

[[noreturn]] void fail(const char* what, double value, int exponent_digits, const std::string& got,
                       const std::string& expected) {
  std::fprintf(stderr,
               "value text: %s for %a (bits %016llx, %d exponent digits): got '%s', "
               "expected '%s'\n",
               what, value, static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)),
               exponent_digits, got.c_str(), expected.c_str());
  std::abort();
}

// The text printf gives, the exponent padded with zeros to the wanted width.
std::string printf_text(double value, int exponent_digits) {
  if (std::isnan(value)) return "nan";
  char buffer[64];
  int const length = std::snprintf(buffer, sizeof buffer, "%.6g", value);
  std::string text(buffer, static_cast<std::size_t>(length));
  std::size_t const e = text.find('e');
  if (e != std::string::npos) {
    std::size_t const digits = text.size() - (e + 2);
    if (digits < static_cast<std::size_t>(exponent_digits)) {
      text.insert(e + 2, static_cast<std::size_t>(exponent_digits) - digits, '0');
    }
  }
  return text;
}

// The value rounded to 6 significant digits, by way of printf's exponent notation.
double rounded_to_six_digits(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.5e", value);
  return std::strtod(buffer, nullptr);
}

void check(double value, int exponent_digits) {
  // Exactly the documented room, on the heap, so that one byte more is caught.
  auto const out = std::make_unique<char[]>(longest_value_text);
  char const* const end = format_value(out.get(), value, exponent_digits);
  std::string const got(out.get(), static_cast<std::size_t>(end - out.get()));
  std::string const expected = printf_text(value, exponent_digits);
  if (got != expected) fail("differs from printf", value, exponent_digits, got, expected);

  errno = 0;
  char* parsed_end = nullptr;
  double const back = std::strtod(got.c_str(), &parsed_end);
  if (parsed_end != got.c_str() + got.size())
    fail("does not read back whole", value, exponent_digits, got, expected);
  if (std::isnan(value) ? !std::isnan(back)
                        : std::bit_cast<std::uint64_t>(back) !=
                              std::bit_cast<std::uint64_t>(rounded_to_six_digits(value))) {
    fail("reads back as another value", value, exponent_digits, got, expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each whole 8 bytes are one double; a shorter rest is padded with zeros.
  for (std::size_t at = 0; at < size; at += 8) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, data + at, std::min<std::size_t>(8, size - at));
    double const value = std::bit_cast<double>(bits);
    check(value, 2);
    check(value, 3);
  }
  return 0;
}
