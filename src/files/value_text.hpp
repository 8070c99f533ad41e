// SPDX-License-Identifier: MIT
// The text of one value: general notation with 6 significant digits, exactly as
// printf's %.6g writes it in the C locale, with the exponent width the environment asks for.
#pragma once

#include <cstddef>

namespace price_correlation {

/// How many digits an exponent gets at least: 3 unless the environment variable
/// PRINTF_EXPONENT_DIGITS is set and starts with 0, 1 or 2, then 2.
[[nodiscard]] int exponent_digits_from_environment();

/// Longest text of one value: "-1.23456e-308".
inline constexpr std::size_t longest_value_text = 13;

/// Writes the text of one value into `out` (at least longest_value_text bytes) and
/// returns the end of it: 6 significant digits, trailing zeros dropped, exponent form
/// below 1e-4 and from 1e6 on, nan unsigned, inf and -inf.
char* format_value(char* out, double value, int exponent_digits) noexcept;

}  // namespace price_correlation
