// SPDX-License-Identifier: MIT
// Writing a matrix as text: one line per row, every value followed by a tab, each value
// as value_text.hpp writes it.
#pragma once

#include <string>

#include "files/text_files.hpp"
#include "tables/table.hpp"

namespace price_correlation {

/// The whole text of a matrix: each row on a line, each value followed by a tab.
[[nodiscard]] std::string matrix_text(const table& matrix, int exponent_digits);

/// Writes matrix_text to the file; failures are kept by the file, not reported here.
void write_matrix(output_file& output, const table& matrix, int exponent_digits);

}  // namespace price_correlation
