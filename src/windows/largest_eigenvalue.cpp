// SPDX-License-Identifier: MIT
// Lanczos with full reorthogonalisation: each step costs one product of the matrix with
// a vector (n² multiply-adds), and the largest eigenvalue of the small tridiagonal matrix
// it builds comes close to the matrix's own within a few dozen steps even where the
// market mode stands barely above the next eigenvalue. The tridiagonal's largest
// eigenvalue is found by bisection on its Sturm sequence.
#include "windows/largest_eigenvalue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace price_correlation {
namespace {

double dot(const double* a, const double* b, std::size_t n) noexcept {
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

// At x: how many eigenvalues of the tridiagonal matrix (diagonal alpha, off-diagonal
// beta) lie below x, from the signs of its Sturm sequence, and the derivative of
// ln |det(T − x)|, the sum of 1 / (x − λ) with a minus sign, from the same ratios.
struct sturm_point {
  std::size_t below;
  double log_slope;
};

sturm_point sturm_at(const std::vector<double>& alpha, const std::vector<double>& beta,
                     double x) noexcept {
  std::size_t count = 0;
  double d = 1.0;      // ratio of successive leading minors of T − x
  double slope = 0.0;  // its derivative in x
  double sum = 0.0;
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    double const b2 = i == 0 ? 0.0 : beta[i - 1] * beta[i - 1];
    double const previous = d;
    d = alpha[i] - x - (i == 0 ? 0.0 : b2 / previous);
    slope = -1.0 + (i == 0 ? 0.0 : b2 * slope / (previous * previous));
    if (d == 0.0) d = -std::numeric_limits<double>::min();
    if (d < 0.0) ++count;
    sum += slope / d;
  }
  return {count, sum};
}

// The largest eigenvalue of the tridiagonal matrix, at least `at_least` where that is
// known (a step of Lanczos never lowers it) and nan otherwise: Newton's steps on the
// characteristic polynomial, kept inside a bracket the Sturm counts narrow, bisecting
// where a step would leave it.
double largest_of_tridiagonal(const std::vector<double>& alpha, const std::vector<double>& beta,
                              double at_least) {
  // Gershgorin's discs hold every eigenvalue.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    double const radius =
        (i > 0 ? std::fabs(beta[i - 1]) : 0.0) + (i + 1 < alpha.size() ? std::fabs(beta[i]) : 0.0);
    low = std::min(low, alpha[i] - radius);
    high = std::max(high, alpha[i] + radius);
  }
  std::size_t const n = alpha.size();
  // Rounding may leave the new estimate a hair below the last one.
  double const floor = at_least - 1e-12 * std::fabs(at_least);
  if (floor > low && floor < high && sturm_at(alpha, beta, floor).below < n) low = floor;
  double x = high;
  for (int step = 0; step < 200; ++step) {
    sturm_point const at = sturm_at(alpha, beta, x);
    if (at.below == n) {
      high = x;
    } else {
      low = x;
    }
    if (!(high - low > 4e-16 * std::fabs(high))) break;
    // Above every eigenvalue the Newton step falls towards the largest one.
    double const newton = x - 1.0 / at.log_slope;
    double next =
        at.below == n && newton > low && newton < high ? newton : low + (high - low) / 2.0;
    // Where Newton no longer moves, the eigenvalue lies within a rounding or two below x:
    // a point just under that closes the bracket, where bisection from the last
    // estimate would take a dozen halvings.
    if (at.below == n && x - newton <= 1e-16 * std::fabs(x)) {
      double const probe = x - 3.9e-16 * std::fabs(x);
      if (probe > low) next = probe;
    }
    if (next == x || next <= low || next >= high) next = low + (high - low) / 2.0;
    if (next <= low || next >= high) break;
    x = next;
  }
  return high;
}

}  // namespace

double largest_eigenvalue(std::span<const double> matrix, std::size_t n) {
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  if (n == 1) return matrix[0];
  std::size_t const most_steps = std::min<std::size_t>(n, 300);
  // The Lanczos vectors, one after another; room for each as it comes, since a few
  // dozen steps are the rule and most_steps the exception.
  std::vector<double> basis(n);
  // A start with some weight on every eigenvector: all series alike, as the market mode
  // nearly is, stirred by a fixed sequence so that no eigenvector is missed by symmetry.
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    basis[i] = 1.0 + 0.25 * (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5);
  }
  double const start_norm = std::sqrt(dot(basis.data(), basis.data(), n));
  for (std::size_t i = 0; i < n; ++i) basis[i] /= start_norm;

  double scale = 0.0;
  for (double const value : matrix) scale = std::max(scale, std::fabs(value));
  std::vector<double> alpha;
  std::vector<double> beta;
  std::vector<double> w(n);
  double theta = std::numeric_limits<double>::quiet_NaN();
  int steady = 0;
  for (std::size_t j = 0; j < most_steps; ++j) {
    double const* const q = basis.data() + j * n;
    // w = A q, a column at a time: each w[i] sums in column order, independent of the others.
    std::fill(w.begin(), w.end(), 0.0);
    for (std::size_t c = 0; c < n; ++c) {
      double const qc = q[c];
      double const* const column = matrix.data() + c * n;  // symmetric: row c is column c
      for (std::size_t i = 0; i < n; ++i) w[i] += column[i] * qc;
    }
    alpha.push_back(dot(w.data(), q, n));
    // Against every earlier vector, twice: rounding would otherwise bring back the
    // directions already found and repeat their eigenvalues.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t k = 0; k <= j; ++k) {
        double const* const earlier = basis.data() + k * n;
        double const overlap = dot(w.data(), earlier, n);
        for (std::size_t i = 0; i < n; ++i) w[i] -= overlap * earlier[i];
      }
    }
    double const previous = theta;
    theta = largest_of_tridiagonal(alpha, beta, previous);
    double const norm = std::sqrt(dot(w.data(), w.data(), n));
    // The space the vectors span holds an eigenvector, or the estimate no longer moves.
    if (!(norm > 1e-13 * scale)) break;
    if (std::fabs(theta - previous) <= 1e-13 * std::fabs(theta)) {
      if (++steady == 2) break;
    } else {
      steady = 0;
    }
    beta.push_back(norm);
    basis.resize((j + 2) * n);
    double* const next = basis.data() + (j + 1) * n;
    for (std::size_t i = 0; i < n; ++i) next[i] = w[i] / norm;
  }
  return theta;
}

}  // namespace price_correlation
