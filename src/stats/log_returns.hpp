// SPDX-License-Identifier: MIT
// Daily log returns of each price series.
#pragma once

#include "tables/table.hpp"

namespace price_correlation {

/// For each series (row) of `price_table`, its day-to-day log returns:
/// return_table[s][t] = ln(price[s][t + 1]) − ln(price[s][t]), one column fewer than
/// prices. Zero and negative prices are not checked: they give infinite and nan returns.
[[nodiscard]] table compute_log_returns(const table& price_table);

/// The same returns, bit for bit, a day a row as returns_by_day_table lays them out:
/// day t's return of series s in column s, then a column of zeros.
[[nodiscard]] table compute_log_returns_by_day(const table& price_table);

}  // namespace price_correlation
