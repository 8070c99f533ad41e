// SPDX-License-Identifier: MIT
// The value a reader of the matrix files gets back: each cell as its 6-digit text reads.
#pragma once

namespace price_correlation {

/// The double nearest to the text format_value writes for `value` (6 significant digits):
/// what a reader of cross.txt or distance.txt takes the cell to be. nan, infinities and
/// zeros come back as they are.
[[nodiscard]] double printed_value(double value) noexcept;

/// The same, always by writing the text and reading it back: the definition, for tests.
[[nodiscard]] double printed_value_through_text(double value) noexcept;

}  // namespace price_correlation
