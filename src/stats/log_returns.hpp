// SPDX-License-Identifier: MIT
// Daily log returns of each price series.
#pragma once

#include <cstddef>
#include <span>

#include "tables/table.hpp"

namespace price_correlation {

/// For each series (row) of `price_table`, its day-to-day log returns:
/// return_table[s][t] = ln(price[s][t + 1]) − ln(price[s][t]), one column fewer than
/// prices. Zero and negative prices are not checked: they give infinite and nan returns.
[[nodiscard]] table compute_log_returns(const table& price_table);

/// The same returns, bit for bit, from prices day by day (day d's price of series s at
/// d × series + s), and a day a row as returns_by_day_table lays them out: day t's return
/// of series s in column s, then a column of zeros.
[[nodiscard]] table compute_log_returns_by_day(std::span<const double> prices_by_day,
                                               std::size_t series);

/// Rows first_day to end_day − 1 of compute_log_returns_by_day's table, into `by_day`
/// (made with the history's days − 1 rows and series + 1 columns), every value of those
/// rows written, so the table may be made with its values unset; reads the prices of days
/// first_day to end_day. Calls on disjoint ranges of rows may run at once.
void write_log_returns_by_day(std::span<const double> prices_by_day, std::size_t series,
                              std::size_t first_day, std::size_t end_day, table& by_day);

}  // namespace price_correlation
