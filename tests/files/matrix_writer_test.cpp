// SPDX-License-Identifier: MIT
// The matrix text: a tab after every value, the last one included, and a line end
// after every row.
#include "files/matrix_writer.hpp"

#include <cstddef>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace price_correlation {
namespace {

TEST(matrix_text, every_value_is_followed_by_a_tab_and_every_row_ends_a_line) {
  table matrix(2, 3);
  matrix[0][0] = 1.0;
  matrix[0][1] = 0.5;
  matrix[0][2] = -std::numeric_limits<double>::quiet_NaN();
  matrix[1][0] = -0.0;
  matrix[1][1] = 2.5e-5;
  matrix[1][2] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(matrix_text(matrix, 3), "1\t0.5\tnan\t\n-0\t2.5e-005\tinf\t\n");
}

TEST(matrix_text, holds_20_lines_of_20_values_for_a_full_matrix) {
  table matrix(series_count, series_count);
  for (double& v : matrix.values()) v = -1.234567e-100;  // the longest value text
  std::string const text = matrix_text(matrix, 2);
  std::string line = "";
  for (std::size_t c = 0; c < series_count; ++c) line += "-1.23457e-100\t";
  std::string expected;
  for (std::size_t r = 0; r < series_count; ++r) expected += line + "\n";
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace price_correlation
