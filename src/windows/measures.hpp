// SPDX-License-Identifier: MIT
// The figures of one window's structure, from its matrices as their files print them:
// the mean correlation, the market mode, the minimum spanning tree and its centre.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/table.hpp"

namespace price_correlation {

/// A link of the tree between series a and b (a < b, counted from 0).
struct tree_link {
  std::uint32_t a;
  std::uint32_t b;
  friend bool operator==(const tree_link&, const tree_link&) = default;
  friend bool operator<(const tree_link& x, const tree_link& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  }
};

struct window_measures {
  double mean_correlation;      // over the finite pairs; nan where none is
  std::size_t finite_pairs;     // pairs above the diagonal with a finite correlation
  double market_mode;           // largest eigenvalue / series used; nan with fewer than 2
  double tree_length;           // mean distance of the tree's finite links; nan where none is
  std::vector<tree_link> tree;  // the minimum spanning tree's links, in ascending order
  std::size_t central_series;   // most links in the tree, ties to the lower number
};

/// The measures of a window whose matrices are these (correlation_matrix as computed,
/// distance_matrix from it), taken from each cell's 6-digit text as a reader of the files
/// gets it. The tree is the one Kruskal's method builds from links in ascending order of
/// distance, ties by the pair, non-finite distances last; the spectrum leaves out, one at
/// a time, the series with the most non-finite correlations (ties to the lower number).
[[nodiscard]] window_measures measure_window(const table& correlation_matrix,
                                             const table& distance_matrix);

/// The share of `tree`'s links that are also in `previous` (both in ascending order).
[[nodiscard]] double survival_share(const std::vector<tree_link>& previous,
                                    const std::vector<tree_link>& tree) noexcept;

}  // namespace price_correlation
