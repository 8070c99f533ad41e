// SPDX-License-Identifier: MIT
// The matrix text format.
#include "files/matrix_writer.hpp"

#include <cstddef>
#include <memory>
#include <string_view>

#include "files/value_text.hpp"

namespace price_correlation {
namespace {

std::size_t longest_text(const table& matrix) noexcept {
  return matrix.rows() * (matrix.columns() * (longest_value_text + 1) + 1);
}

// Writes the text into `out`, which has room for longest_text; returns its end.
char* write_text(char* out, const table& matrix, int exponent_digits) noexcept {
  for (std::size_t row = 0; row < matrix.rows(); ++row) {
    for (double const value : matrix[row]) {
      out = format_value(out, value, exponent_digits);
      *out++ = '\t';
    }
    *out++ = '\n';
  }
  return out;
}

}  // namespace

std::string matrix_text(const table& matrix, int exponent_digits) {
  std::string text;
  text.resize(longest_text(matrix));
  text.resize(
      static_cast<std::size_t>(write_text(text.data(), matrix, exponent_digits) - text.data()));
  return text;
}

void write_matrix(output_file& output, const table& matrix, int exponent_digits) {
  // Room that is written before it is read: no clearing first.
  auto const text = std::make_unique_for_overwrite<char[]>(longest_text(matrix));
  char const* const end = write_text(text.get(), matrix, exponent_digits);
  output.write({text.get(), static_cast<std::size_t>(end - text.get())});
}

}  // namespace price_correlation
