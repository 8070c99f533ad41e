// SPDX-License-Identifier: MIT
// A window's measures, in O(n²) each: the tree by Prim's method, the market mode by
// Lanczos on the series whose correlations are all finite, both from the values as
// printed (the mean adds every correlation; the tree's order and ties are the printed
// distances'). A printed value is a rounding, computed without writing its text except
// halfway between two texts.
#include "windows/measures.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "windows/exact_sum.hpp"
#include "windows/largest_eigenvalue.hpp"
#include "windows/printed_value.hpp"
#include "windows/thread_room.hpp"

namespace price_correlation {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The order the tree takes links in: by the distance as printed, then by the pair
// (a · n + b for the pair a < b, which orders pairs as (a, b) do); a distance that is not
// finite is +inf, after every finite one, by the pair alone. The order is strict and
// total, so the minimum spanning tree is unique: Prim's method finds the same links as
// Kruskal's taking them in this order.
//
// The tree of the n series from the printed distances (n × n, both halves, +inf where
// not finite), in that order. The series not yet joined stay packed at the front of three
// arrays, each with its nearest link to the tree, so that each choice and each update is
// one pass. A distance is never negative, so its bits order as the distances do, and the
// order of links is one of integers, which the passes take without a branch on the data.
std::vector<tree_link> minimum_spanning_tree(const std::vector<double>& printed, std::size_t n) {
  std::vector<tree_link> links;
  links.reserve(n == 0 ? 0 : n - 1);
  if (n == 0) return links;
  // A thread's windows share the room, the same size every time.
  PRICE_CORRELATION_THREAD_ROOM std::vector<std::size_t> series;
  PRICE_CORRELATION_THREAD_ROOM std::vector<std::uint64_t> nearest;
  PRICE_CORRELATION_THREAD_ROOM std::vector<std::uint64_t> pair;
  series.resize(n);
  nearest.resize(n);
  pair.resize(n);
  auto const before = [](std::uint64_t d, std::uint64_t p, std::uint64_t e, std::uint64_t q) {
    return (d < e) | ((d == e) & (p < q));
  };
  std::size_t left = n - 1;
  for (std::size_t k = 0; k < left; ++k) {
    series[k] = k + 1;
    nearest[k] = std::bit_cast<std::uint64_t>(printed[k + 1]);
    pair[k] = k + 1;
  }
  while (left > 0) {
    std::size_t pick = 0;
    std::uint64_t pick_nearest = nearest[0];
    std::uint64_t pick_pair = pair[0];
    for (std::size_t k = 1; k < left; ++k) {
      bool const closer = before(nearest[k], pair[k], pick_nearest, pick_pair);
      pick = closer ? k : pick;
      pick_nearest = closer ? nearest[k] : pick_nearest;
      pick_pair = closer ? pair[k] : pick_pair;
    }
    std::size_t const next = series[pick];
    links.push_back(
        {static_cast<std::uint32_t>(pick_pair / n), static_cast<std::uint32_t>(pick_pair % n)});
    --left;
    series[pick] = series[left];
    nearest[pick] = nearest[left];
    pair[pick] = pair[left];
    double const* const row = printed.data() + next * n;
    for (std::size_t k = 0; k < left; ++k) {
      std::size_t const v = series[k];
      std::uint64_t const d = std::bit_cast<std::uint64_t>(row[v]);
      std::uint64_t const p = std::min(v, next) * n + std::max(v, next);
      bool const closer = before(d, p, nearest[k], pair[k]);
      nearest[k] = closer ? d : nearest[k];
      pair[k] = closer ? p : pair[k];
    }
  }
  std::sort(links.begin(), links.end());
  return links;
}

// The series the spectrum keeps: while some correlation among them is not finite, the
// series with the most such (ties to the lower number) leaves.
std::vector<std::size_t> series_with_finite_correlations(const std::vector<double>& correlations,
                                                         std::size_t n) {
  std::vector<std::size_t> not_finite(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (!std::isfinite(correlations[i * n + j])) ++not_finite[i];
    }
  }
  std::vector<bool> used(n, true);
  for (;;) {
    std::size_t leaving = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (used[i] && not_finite[i] > 0 && (leaving == n || not_finite[i] > not_finite[leaving])) {
        leaving = i;
      }
    }
    if (leaving == n) break;
    used[leaving] = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (used[i] && !std::isfinite(correlations[i * n + leaving])) --not_finite[i];
    }
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i) {
    if (used[i]) kept.push_back(i);
  }
  return kept;
}

}  // namespace

window_measures measure_window(const table& correlation_matrix, const table& distance_matrix) {
  std::size_t const n = correlation_matrix.rows();
  // The correlations as cross.txt prints them, both halves; a thread's windows share
  // the room, which is the same size every time.
  PRICE_CORRELATION_THREAD_ROOM std::vector<double> printed;
  printed.resize(n * n);
  exact_sum correlation_sum;
  std::size_t finite_pairs = 0;
  bool finite_diagonal = true;
  for (std::size_t i = 0; i < n; ++i) {
    printed[i * n + i] = printed_value(correlation_matrix[i][i]);
    printed_values(correlation_matrix[i].data() + i + 1, n - i - 1, printed.data() + i * n + i + 1);
    if (!std::isfinite(printed[i * n + i])) finite_diagonal = false;
    for (std::size_t j = i + 1; j < n; ++j) {
      double const rho = printed[i * n + j];
      printed[j * n + i] = rho;
      if (std::isfinite(rho)) {
        correlation_sum.add(rho);
        ++finite_pairs;
      }
    }
  }
  window_measures measures{};
  measures.finite_pairs = finite_pairs;
  measures.mean_correlation =
      finite_pairs == 0 ? nan : correlation_sum.sum() / static_cast<double>(finite_pairs);

  // Where every correlation is finite, every series stays.
  bool const all_finite = finite_diagonal && finite_pairs == n * (n - 1) / 2;
  std::vector<std::size_t> const used =
      all_finite ? std::vector<std::size_t>{} : series_with_finite_correlations(printed, n);
  std::size_t const m = all_finite ? n : used.size();
  if (m == n && n >= 2) {
    measures.market_mode = largest_eigenvalue(printed, n) / static_cast<double>(n);
  } else if (m >= 2) {
    std::vector<double> matrix(m * m);
    for (std::size_t r = 0; r < m; ++r) {
      for (std::size_t c = 0; c < m; ++c) matrix[r * m + c] = printed[used[r] * n + used[c]];
    }
    measures.market_mode = largest_eigenvalue(matrix, m) / static_cast<double>(m);
  } else {
    measures.market_mode = nan;
  }

  // The distances as distance.txt prints them, both halves, +inf where not finite.
  PRICE_CORRELATION_THREAD_ROOM std::vector<double> distances;
  distances.resize(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    printed_values(distance_matrix[i].data() + i + 1, n - i - 1, distances.data() + i * n + i + 1);
    for (std::size_t j = i + 1; j < n; ++j) {
      double& d = distances[i * n + j];
      if (!std::isfinite(d)) d = std::numeric_limits<double>::infinity();
      distances[j * n + i] = d;
    }
  }
  measures.tree = minimum_spanning_tree(distances, n);
  exact_sum length_sum;
  std::size_t finite_links = 0;
  std::vector<std::size_t> degree(n, 0);
  for (tree_link const& link : measures.tree) {
    double const d = distances[link.a * n + link.b];
    if (std::isfinite(d)) {
      length_sum.add(d);
      ++finite_links;
    }
    ++degree[link.a];
    ++degree[link.b];
  }
  measures.tree_length =
      finite_links == 0 ? nan : length_sum.sum() / static_cast<double>(finite_links);
  measures.central_series =
      static_cast<std::size_t>(std::max_element(degree.begin(), degree.end()) - degree.begin());
  return measures;
}

double survival_share(const std::vector<tree_link>& previous,
                      const std::vector<tree_link>& tree) noexcept {
  std::size_t common = 0;
  auto p = previous.begin();
  for (tree_link const& link : tree) {
    while (p != previous.end() && *p < link) ++p;
    if (p != previous.end() && *p == link) ++common;
  }
  return static_cast<double>(common) / static_cast<double>(tree.size());
}

}  // namespace price_correlation
