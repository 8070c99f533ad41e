// SPDX-License-Identifier: MIT
// A window's measures, in O(n²) each: the tree by Prim's method, the market mode by
// Lanczos on the series whose correlations are all finite. Every correlation is needed as
// printed (the mean adds them all); of the distances, only the tree's links and those
// that could tie in print.
#include "windows/measures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "windows/exact_sum.hpp"
#include "windows/largest_eigenvalue.hpp"
#include "windows/printed_value.hpp"

namespace price_correlation {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Where a link stands in the order the tree takes links: by the distance as printed,
// then by the pair; a distance that is not finite comes after every finite one, by the
// pair alone. The order is strict and total, so the minimum spanning tree is unique:
// Prim's method finds the same links as Kruskal's taking them in this order.
struct link_key {
  bool not_finite;
  double distance;  // as computed: printing keeps its order, and may make two equal
  std::uint32_t a;
  std::uint32_t b;
};

// Two distances whose texts are equal differ by less than a unit of their sixth digit,
// under 1e-5 of either; farther apart, the computed values order them as their texts
// do, and only closer ones are printed to see whether they tie.
bool comes_before_in_print(const link_key& x, const link_key& y) noexcept {
  if (x.not_finite != y.not_finite) return y.not_finite;
  if (!x.not_finite && x.distance != y.distance) {
    double const px = printed_value(x.distance);
    double const py = printed_value(y.distance);
    if (px != py) return px < py;
  }
  if (x.a != y.a) return x.a < y.a;
  return x.b < y.b;
}

inline bool comes_before(const link_key& x, const link_key& y) noexcept {
  if (!x.not_finite && !y.not_finite) {
    double const larger = std::max(std::fabs(x.distance), std::fabs(y.distance));
    if (std::fabs(x.distance - y.distance) > 1.1e-5 * larger) return x.distance < y.distance;
  }
  return comes_before_in_print(x, y);
}

link_key key_of(const table& distances, std::size_t i, std::size_t j) noexcept {
  auto const a = static_cast<std::uint32_t>(std::min(i, j));
  auto const b = static_cast<std::uint32_t>(std::max(i, j));
  double const d = distances[a][b];
  bool const not_finite = !std::isfinite(d);
  return {not_finite, not_finite ? 0.0 : d, a, b};
}

std::vector<tree_link> minimum_spanning_tree(const table& distances) {
  std::size_t const n = distances.rows();
  std::vector<tree_link> links;
  links.reserve(n == 0 ? 0 : n - 1);
  // A thread's windows share the room, the same size every time.
  thread_local std::vector<unsigned char> joined;
  thread_local std::vector<link_key> best;
  joined.assign(n, 0);
  best.resize(n);
  if (n == 0) return links;
  joined[0] = 1;
  for (std::size_t v = 1; v < n; ++v) best[v] = key_of(distances, 0, v);
  for (std::size_t added = 1; added < n; ++added) {
    std::size_t next = n;
    for (std::size_t v = 0; v < n; ++v) {
      if (joined[v] == 0 && (next == n || comes_before(best[v], best[next]))) next = v;
    }
    joined[next] = 1;
    links.push_back({best[next].a, best[next].b});
    for (std::size_t v = 0; v < n; ++v) {
      if (joined[v] != 0) continue;
      link_key const candidate = key_of(distances, next, v);
      if (comes_before(candidate, best[v])) best[v] = candidate;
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
  thread_local std::vector<double> printed;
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

  measures.tree = minimum_spanning_tree(distance_matrix);
  exact_sum length_sum;
  std::size_t finite_links = 0;
  std::vector<std::size_t> degree(n, 0);
  for (tree_link const& link : measures.tree) {
    double const d = printed_value(distance_matrix[link.a][link.b]);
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
