// SPDX-License-Identifier: MIT
// One window's correlation and distance matrices, from the returns of the whole history.
#pragma once

#include "stats/correlation.hpp"
#include "tables/table.hpp"

namespace price_correlation {

struct window_matrices {
  table correlation_matrix;
  table distance_matrix;
};

/// The matrices of the window's returns, seen day by day in the history's table:
/// exactly what the tool computes from that window's prices, since a return depends on
/// its two prices alone and the moments and sums start again at the window's first day.
[[nodiscard]] window_matrices compute_window(const returns_by_day& returns);

}  // namespace price_correlation
