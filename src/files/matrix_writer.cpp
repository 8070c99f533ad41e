// SPDX-License-Identifier: MIT
// The matrix text format.
#include "files/matrix_writer.hpp"

#include <cstddef>

#include "files/value_text.hpp"

namespace price_correlation {

std::string matrix_text(const table& matrix, int exponent_digits) {
  std::string text;
  text.resize(matrix.rows() * (matrix.columns() * (longest_value_text + 1) + 1));
  char* out = text.data();
  for (std::size_t row = 0; row < matrix.rows(); ++row) {
    for (double const value : matrix[row]) {
      out = format_value(out, value, exponent_digits);
      *out++ = '\t';
    }
    *out++ = '\n';
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

void write_matrix(output_file& output, const table& matrix, int exponent_digits) {
  output.write(matrix_text(matrix, exponent_digits));
}

}  // namespace price_correlation
