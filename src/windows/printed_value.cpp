// SPDX-License-Identifier: MIT
// Rounding a value to its 6-digit text without writing it: the text's digits form an
// integer m below 10^6, and the text reads back as m / 10^k, which one division of two
// exact doubles gives correctly rounded, as a correct reader of the text would.
#include "windows/printed_value.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/decimal_number.hpp"
#include "files/value_text.hpp"

namespace price_correlation {

double printed_value_through_text(double value) noexcept {
  if (!std::isfinite(value)) return value;
  char text[longest_value_text + 1];
  char const* const end = format_value(text, value, 3);
  std::string_view const written{text, static_cast<std::size_t>(end - text)};
  auto const byte_at = [written](std::size_t at) {
    return at < written.size() ? static_cast<int>(static_cast<unsigned char>(written[at])) : -1;
  };
  number_match const match = match_number(byte_at);
  double read = 0.0;
  static_cast<void>(convert_number(match.number, written, read));
  return read;
}

double printed_value_of_any(double value) noexcept {
  if (!std::isfinite(value) || value == 0.0) return value;
  auto const& powers = decimal_detail::exact_powers_of_ten;
  double const magnitude = std::fabs(value);
  // A first guess at the decimal exponent from the binary one (floor(e · log10 2), to
  // within one); one step corrects it. Subnormals guess far off and take the text.
  int const binary_exponent =
      static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int k = 5 - ((binary_exponent * 1233) >> 12);
  for (int step = 0; step < 2; ++step) {
    if (k < 0 || k >= static_cast<int>(powers.size())) break;
    // One rounding: the scaled value is within 1.2e-10 of the exact one.
    double const scaled = magnitude * powers[static_cast<std::size_t>(k)];
    if (scaled >= 1e6) {
      --k;
      continue;
    }
    if (scaled < 1e5) {
      ++k;
      continue;
    }
    // Away from the ends of the decade and from halfway between two texts, the scaled
    // value rounds to the same digits as the exact value does; elsewhere the text decides.
    auto const below = static_cast<std::int64_t>(scaled);
    double const fraction = scaled - static_cast<double>(below);
    if (scaled < 100001.0 || scaled > 999998.0 || std::fabs(fraction - 0.5) < 1e-5) break;
    double const digits = static_cast<double>(fraction < 0.5 ? below : below + 1);
    return std::copysign(digits / powers[static_cast<std::size_t>(k)], value);
  }
  return printed_value_through_text(value);
}

}  // namespace price_correlation
