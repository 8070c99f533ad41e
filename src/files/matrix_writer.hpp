// Writing a matrix as text: one line per row, every value followed by a tab, each value
// in general notation with 6 significant digits.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "files/text_files.hpp"
#include "tables/table.hpp"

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

/// The whole text of a matrix: each row on a line, each value followed by a tab.
[[nodiscard]] std::string matrix_text(const table& matrix, int exponent_digits);

/// Writes matrix_text to the file; failures are kept by the file, not reported here.
void write_matrix(output_file& output, const table& matrix, int exponent_digits);

}  // namespace price_correlation
