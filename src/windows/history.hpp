// SPDX-License-Identifier: MIT
// Reading history.txt: a header of `date` and the series' names, then one line per date
// holding the date and one price per series, all tab-separated, oldest first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table.hpp"

namespace price_correlation {

/// The whole history: the series' names, the dates (YYYY-MM-DD, strictly increasing)
/// and the prices, one row per series and one column per date.
struct history {
  std::vector<std::string> names;
  std::vector<std::string> dates;
  table price_table;
};

/// The history, or the one line that says why the text is none.
struct history_reading {
  std::optional<history> found;
  std::string problem;  // "FILE: line N: ...", empty when found
};

/// Reads a history from its text; `file_name` only names it in the problem. A price must
/// be a positive finite decimal number as the tool reads one; lines may end in LF or CR LF.
[[nodiscard]] history_reading read_history(std::string_view text, std::string_view file_name);

/// Whether `text` is a calendar date written YYYY-MM-DD (Gregorian, years 0001 to 9999).
[[nodiscard]] bool is_iso_date(std::string_view text) noexcept;

}  // namespace price_correlation
