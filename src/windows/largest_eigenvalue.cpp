// SPDX-License-Identifier: MIT
// Lanczos with full reorthogonalisation: each step costs one product of the matrix with
// a vector (n² multiply-adds), and the largest eigenvalue of the small tridiagonal matrix
// it builds comes close to the matrix's own within a few dozen steps even where the
// market mode stands barely above the next eigenvalue. The tridiagonal's largest
// eigenvalue is found by Newton's steps from above, inside a bracket its Sturm sequence
// narrows, starting near the last step's value.
#include "windows/largest_eigenvalue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "windows/thread_room.hpp"

namespace price_correlation {
namespace {

double dot(const double* a, const double* b, std::size_t n) noexcept {
  double sum = 0.0;
  std::size_t i = 0;
  // Four products a pass, still added one after another.
  for (; i + 4 <= n; i += 4) {
    sum += a[i] * b[i];
    sum += a[i + 1] * b[i + 1];
    sum += a[i + 2] * b[i + 2];
    sum += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

// w = A q for the symmetric n × n matrix A: each w[i] = 0 + A[0][i] q[0] + A[1][i] q[1]
// + ..., in column order, and the w[i] are independent sums, so lanes hold several i.
void product_portable(const double* matrix, const double* q, double* w, std::size_t from,
                      std::size_t n) noexcept {
  for (std::size_t i = from; i < n; ++i) {
    double sum = 0.0;
    for (std::size_t c = 0; c < n; ++c) sum += matrix[c * n + i] * q[c];
    w[i] = sum;
  }
}

#if defined(__SSE2__)
void product_sse2(const double* matrix, const double* q, double* w, std::size_t from,
                  std::size_t n) noexcept {
  std::size_t i = from;
  for (; i + 2 <= n; i += 2) {
    __m128d sum = _mm_setzero_pd();
    for (std::size_t c = 0; c < n; ++c) {
      sum = _mm_add_pd(sum, _mm_mul_pd(_mm_loadu_pd(matrix + c * n + i), _mm_set1_pd(q[c])));
    }
    _mm_storeu_pd(w + i, sum);
  }
  product_portable(matrix, q, w, i, n);
}
#endif

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define PRICE_CORRELATION_AVX 1
// Four lanes where the processor has AVX: the same multiplications and additions.
__attribute__((target("avx"))) void product_avx(const double* matrix, const double* q, double* w,
                                                std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256d sum = _mm256_setzero_pd();
    for (std::size_t c = 0; c < n; ++c) {
      sum = _mm256_add_pd(sum,
                          _mm256_mul_pd(_mm256_loadu_pd(matrix + c * n + i), _mm256_set1_pd(q[c])));
    }
    _mm256_storeu_pd(w + i, sum);
  }
  product_sse2(matrix, q, w, i, n);
}

bool has_avx() noexcept {
  static bool const found = __builtin_cpu_supports("avx") != 0;
  return found;
}
#endif

void product(const double* matrix, const double* q, double* w, std::size_t n) noexcept {
#if defined(PRICE_CORRELATION_AVX)
  if (has_avx()) {
    product_avx(matrix, q, w, n);
    return;
  }
#endif
#if defined(__SSE2__)
  product_sse2(matrix, q, w, 0, n);
#else
  product_portable(matrix, q, w, 0, n);
#endif
}

// The largest magnitude of the values; a nan among them counts for nothing.
double largest_magnitude(std::span<const double> values) noexcept {
  double scale = 0.0;
  std::size_t i = 0;
#if defined(__SSE2__)
  __m128d const magnitude_bits = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  __m128d most = _mm_setzero_pd();
  // maxpd gives its second operand where either is nan, as std::max does.
  for (; i + 2 <= values.size(); i += 2) {
    most = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(values.data() + i), magnitude_bits), most);
  }
  double lanes[2];
  _mm_storeu_pd(lanes, most);
  scale = std::max(lanes[0], lanes[1]);
#endif
  for (; i < values.size(); ++i) scale = std::max(scale, std::fabs(values[i]));
  return scale;
}

// The overlaps of w with `sums` vectors from q on (n values each), each summed in order,
// side by side instead of one waiting for the other.
template <std::size_t sums>
void overlaps_side_by_side(const double* w, const double* q, std::size_t n, double* out) noexcept {
  double total[sums] = {};
  for (std::size_t i = 0; i < n; ++i) {
    double const wi = w[i];
    for (std::size_t k = 0; k < sums; ++k) total[k] += wi * q[k * n + i];
  }
  for (std::size_t k = 0; k < sums; ++k) out[k] = total[k];
}

// The overlaps of w with the first `count` vectors of the basis: four at a time, then the
// last one to three together.
void overlaps(const double* w, const double* basis, std::size_t count, std::size_t n,
              double* out) noexcept {
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) overlaps_side_by_side<4>(w, basis + k * n, n, out + k);
  switch (count - k) {
    case 3:
      overlaps_side_by_side<3>(w, basis + k * n, n, out + k);
      break;
    case 2:
      overlaps_side_by_side<2>(w, basis + k * n, n, out + k);
      break;
    case 1:
      overlaps_side_by_side<1>(w, basis + k * n, n, out + k);
      break;
    default:
      break;
  }
}

// w[i] −= overlap[k] · q_k[i] for k from 0 to count − 1, in that order for each i: eight
// w[i] at a time stay in registers over every k, their chains of subtractions side by
// side, where SSE2 is.
void subtract_projections(double* w, const double* basis, const double* overlap, std::size_t count,
                          std::size_t n) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    __m128d sum[4];
    for (std::size_t v = 0; v < 4; ++v) sum[v] = _mm_loadu_pd(w + i + 2 * v);
    for (std::size_t k = 0; k < count; ++k) {
      __m128d const factor = _mm_set1_pd(overlap[k]);
      double const* const q = basis + k * n + i;
      for (std::size_t v = 0; v < 4; ++v) {
        sum[v] = _mm_sub_pd(sum[v], _mm_mul_pd(factor, _mm_loadu_pd(q + 2 * v)));
      }
    }
    for (std::size_t v = 0; v < 4; ++v) _mm_storeu_pd(w + i + 2 * v, sum[v]);
  }
  for (; i + 2 <= n; i += 2) {
    __m128d sum = _mm_loadu_pd(w + i);
    for (std::size_t k = 0; k < count; ++k) {
      sum = _mm_sub_pd(sum, _mm_mul_pd(_mm_set1_pd(overlap[k]), _mm_loadu_pd(basis + k * n + i)));
    }
    _mm_storeu_pd(w + i, sum);
  }
#endif
  for (; i < n; ++i) {
    double sum = w[i];
    for (std::size_t k = 0; k < count; ++k) sum -= overlap[k] * basis[k * n + i];
    w[i] = sum;
  }
}

// The tridiagonal matrix of the steps so far: diagonal alpha, off-diagonal beta, and
// the squares of beta, which every Sturm sequence needs.
struct tridiagonal {
  std::vector<double> alpha;
  std::vector<double> beta;
  std::vector<double> beta_squared;
};

// At x: how many eigenvalues of the tridiagonal matrix lie below x, and the derivative
// of ln |det(T − x)|, the sum of 1 / (x − λ) with a minus sign. Both come from the
// leading minors p_i of T − x, by their three-term recurrence, and their derivatives in
// x: an eigenvalue lies below x for each minor whose sign differs from the one before,
// a minor of exactly 0 taking the sign opposite to the one before (as the next minor
// then has). Multiplications, not the divisions of the minors' ratios, so that each
// row waits on a product and a difference only; the minors are scaled by a power of 2
// where they grow or shrink far, which moves no sign and no ratio.
struct sturm_point {
  std::size_t below;
  double log_slope;
};

sturm_point sturm_at(const tridiagonal& t, double x) noexcept {
  constexpr double huge = 0x1p400;
  constexpr double tiny = 0x1p-400;
  double before = 1.0;  // p_{i−1}, the empty minor first
  double minor = t.alpha[0] - x;
  double slope_before = 0.0;
  double slope = -1.0;
  bool negative = minor < 0.0 || minor == 0.0;
  std::size_t count = negative ? 1 : 0;
  for (std::size_t i = 1; i < t.alpha.size(); ++i) {
    double const b2 = t.beta_squared[i - 1];
    double const diagonal = t.alpha[i] - x;
    double const next = diagonal * minor - b2 * before;
    double const next_slope = diagonal * slope - (minor + b2 * slope_before);
    before = minor;
    slope_before = slope;
    minor = next;
    slope = next_slope;
    bool const sign_change = next == 0.0 || (next < 0.0) != negative;
    negative = sign_change ? !negative : negative;
    count += sign_change ? 1 : 0;
    double const size = std::max(std::fabs(minor), std::fabs(slope));
    if (size > huge) {
      minor *= tiny;
      before *= tiny;
      slope *= tiny;
      slope_before *= tiny;
    } else if (size < tiny && std::max(std::fabs(before), std::fabs(slope_before)) < tiny) {
      minor *= huge;
      before *= huge;
      slope *= huge;
      slope_before *= huge;
    }
  }
  return {count, slope / minor};
}

// The largest eigenvalue of the tridiagonal matrix, at least `at_least` where that is
// known (a step of Lanczos never lowers it) and nan otherwise: Newton's steps on the
// characteristic polynomial, kept inside a bracket the Sturm counts narrow, bisecting
// where a step would leave it. Newton's steps fall from above towards the largest
// eigenvalue, so they start at the nearest point known to be above it: the step before
// moved the estimate by `last_move`, and this one moves it less, the more so the closer
// Lanczos comes; where that guess is not above, at the bound of the new row's coupling.
// A rough solve, for the steps before the last, takes the Newton step that moves the
// estimate by less than 1e-12 of it and stops: from that close, Newton's steps square
// the error, and the tests of convergence need no more.
double largest_of_tridiagonal(const tridiagonal& t, double at_least, double last_move, bool rough) {
  std::size_t const n = t.alpha.size();
  // Gershgorin's discs hold every eigenvalue.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (std::size_t i = 0; i < n; ++i) {
    double const radius =
        (i > 0 ? std::fabs(t.beta[i - 1]) : 0.0) + (i + 1 < n ? std::fabs(t.beta[i]) : 0.0);
    low = std::min(low, t.alpha[i] - radius);
    high = std::max(high, t.alpha[i] + radius);
  }
  // The new row changes the eigenvalues by at most its coupling (Weyl): with the
  // previous largest one, a closer bound above, widened for rounding.
  if (n >= 2 && std::isfinite(at_least)) {
    double const coupled =
        std::max(at_least, t.alpha[n - 1]) + std::fabs(t.beta[n - 2]) + 1e-12 * std::fabs(at_least);
    high = std::min(high, coupled);
  }
  // Rounding may leave the new estimate a hair below the last one.
  double const floor = at_least - 1e-12 * std::fabs(at_least);
  if (!rough && floor > low && floor < high && sturm_at(t, floor).below < n) low = floor;
  double x = high;
  if (std::isfinite(last_move)) {
    double const guess = at_least + 2.0 * last_move + 1e-15 * std::fabs(at_least);
    if (guess > low && guess < high) {
      if (sturm_at(t, guess).below == n) {
        high = guess;
        x = guess;
      } else {
        low = guess;
      }
    }
  }
  for (int step = 0; step < 200; ++step) {
    sturm_point const at = sturm_at(t, x);
    if (at.below == n) {
      high = x;
    } else {
      low = x;
    }
    if (!(high - low > 4e-16 * std::fabs(high))) break;
    // Above every eigenvalue the Newton step falls towards the largest one.
    double const newton = x - 1.0 / at.log_slope;
    if (rough && at.below == n && x - newton <= 1e-12 * std::fabs(x)) {
      return std::max(newton, low);
    }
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
  // The Lanczos vectors, one after another, and the tridiagonal matrix: a thread's
  // windows reuse the room, since a few dozen steps are the rule and most_steps the
  // exception.
  PRICE_CORRELATION_THREAD_ROOM std::vector<double> basis;
  PRICE_CORRELATION_THREAD_ROOM tridiagonal t;
  basis.resize(n);
  t.alpha.clear();
  t.beta.clear();
  t.beta_squared.clear();
  // A start with some weight on every eigenvector: all series alike, as the market mode
  // nearly is, stirred by a fixed sequence so that no eigenvector is missed by symmetry.
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    basis[i] = 1.0 + 0.25 * (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5);
  }
  double const start_norm = std::sqrt(dot(basis.data(), basis.data(), n));
  for (std::size_t i = 0; i < n; ++i) basis[i] /= start_norm;

  double const scale = largest_magnitude(matrix);
  PRICE_CORRELATION_THREAD_ROOM std::vector<double> w;
  PRICE_CORRELATION_THREAD_ROOM std::vector<double> overlap;
  w.resize(n);
  double theta = std::numeric_limits<double>::quiet_NaN();
  double last_move = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t j = 0; j < most_steps; ++j) {
    double const* const q = basis.data() + j * n;
    product(matrix.data(), q, w.data(), n);
    // Against every earlier vector, twice, each time all overlaps from the same w
    // (classical Gram-Schmidt, whose second pass makes it as good as one at a time):
    // rounding would otherwise bring back the directions already found and repeat their
    // eigenvalues. The first pass's overlap with q itself is the new diagonal value.
    overlap.resize(j + 1);
    for (int pass = 0; pass < 2; ++pass) {
      overlaps(w.data(), basis.data(), j + 1, n, overlap.data());
      if (pass == 0) t.alpha.push_back(overlap[j]);
      subtract_projections(w.data(), basis.data(), overlap.data(), j + 1, n);
    }
    double const previous = theta;
    theta = largest_of_tridiagonal(t, previous, last_move, true);
    last_move = theta - previous;
    double const norm = std::sqrt(dot(w.data(), w.data(), n));
    // The space the vectors span holds an eigenvector, or the estimate no longer moves:
    // a step that moves it by 1e-13 of it or less ends the run.
    if (!(norm > 1e-13 * scale)) break;
    if (std::fabs(theta - previous) <= 1e-13 * std::fabs(theta)) break;
    if (j + 1 == most_steps) break;
    t.beta.push_back(norm);
    t.beta_squared.push_back(norm * norm);
    basis.resize((j + 2) * n);
    double* const next = basis.data() + (j + 1) * n;
    for (std::size_t i = 0; i < n; ++i) next[i] = w[i] / norm;
  }
  // The last tridiagonal matrix, solved to the last bits.
  return largest_of_tridiagonal(t, theta - std::fabs(last_move), last_move, false);
}

}  // namespace price_correlation
