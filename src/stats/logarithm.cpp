// SPDX-License-Identifier: MIT
// The natural logarithm, correctly rounded, from basic IEEE arithmetic only.
//
// Method. x = 2^k z with z in [0.70703125, 1.4140625); the top 11 bits of z pick one of 2048
// intervals, and its constants C and -log(c) (c = C 2^-12 2^-e, close to 1/z). Then
//   ln x = k ln2 + (-log c) + log1p(r),   r = z c - 1 = M C 2^-64 - 1,  |r| <= 2^-11,
// where r comes exact from one 64-bit integer product (M: z's 53-bit significand; M C - 2^64
// has at most 53 bits). t = k ln2_high + log_high is exact (both on the grid of 2^-42), and a
// two-sum adds r to it without error. Everything smaller goes into one low part:
// k ln2_low + log_low and the polynomial's terms beyond r. The two intervals beside 1 have
// c = 1, so near 1 the result is r plus terms of order r^2: its relative accuracy holds all
// the way to x = 1 +- 1 ulp.
//
// The fast result yh + yl is returned rounded when a rounding test proves that its error
// bound cannot straddle a rounding boundary (the test of Ziv, as correctly rounded libraries
// use it: yh == yh + yl * e, with e - 1 = 2^55 times the bound, plus margin). Otherwise an
// accurate path computes ln x in 192-bit fixed point, 2 atanh((z-1)/(z+1)) + k ln2, to better
// than 2^-128 relative, beyond the 2^-118 the hardest arguments of binary64 need.
//
// Error budget of the fast path, relative to ln x; tools/logarithm/check_error_bound.py
// recomputes every figure (Sollya's supnorm for the polynomial, Gappa for the rounding of the
// code as written, mpmath for the table) and fails if a constant below is too small:
//
//   step                                   k != 0              k == 0
//   polynomial against log1p (Sollya)      2^-71.8 of log1p r  2^-71.8 of log1p r
//   log_high + log_low against -log c      2^-97 absolute      2^-97 absolute
//   k ln2 as ln2_high + ln2_low            2^-91.9 absolute    0
//   evaluation rounding (Gappa)            2^-73.8 absolute    2^-63.41 beside 1, less
//                                                              elsewhere (35 classes)
//   least |ln x|                           0.3465              each interval's own
//   total                                  2^-72.29            2^-63.41 beside 1, 2^-72.8
//                                                              for the median interval
//
// and the rounding test uses e - 1 >= 2^55 * total * (1 + 2^-40) + 2^-50: one constant for
// k != 0, and for k == 0 one per interval, in the table.
#include "stats/logarithm.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>

#include "arithmetic/double_arithmetic.hpp"
#include "arithmetic/wide_integer.hpp"
#include "stats/logarithm_table.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace price_correlation {
namespace {

namespace lt = logarithm_table;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 exponent_mask = 0xfff0000000000000;
constexpr u64 significand_mask = 0x000fffffffffffff;
constexpr u64 implicit_bit = 0x0010000000000000;
constexpr u64 smallest_normal = 0x0010000000000000;
constexpr u64 infinity = 0x7ff0000000000000;

// The rounding test's e for results with k != 0 (see the budget above); for k == 0 each
// interval has its own, from its own bound.
constexpr double rounding_test_away_from_one = 1.0 + 0x1.a2p-18;

// The reduced argument of x = 2^k z (x positive and normal; k_bias adds to k).
struct reduced {
  i64 k;
  u64 z_bits;
  std::size_t index;
};

reduced reduce(u64 x_bits, i64 k_bias) noexcept {
  u64 const shifted = x_bits - lt::offset;
  // C++20 shifts a negative number arithmetically: k = floor(shifted / 2^52).
  return {(static_cast<i64>(shifted) >> 52) + k_bias, x_bits - (shifted & exponent_mask),
          static_cast<std::size_t>((shifted >> lt::index_shift) & lt::index_mask)};
}

// ---- The accurate path: fixed point with 192 fraction bits -------------------------------

// A non-negative number as four 64-bit limbs, least significant first: limbs 0..2 the
// fraction (weights 2^-192 .. 2^-64), limb 3 the integer part.
using fixed = std::array<u64, 4>;

fixed add(fixed const& a, fixed const& b) noexcept {
  fixed sum{};
  u64 carry = 0;
  for (std::size_t i = 0; i < sum.size(); ++i) {
    auto const s = wide::add_with_carry(a[i], b[i], carry);
    sum[i] = s.sum;
    carry = s.carry;
  }
  return sum;
}

// a - b for a >= b.
fixed subtract(fixed const& a, fixed const& b) noexcept {
  fixed difference{};
  u64 borrow = 0;
  for (std::size_t i = 0; i < difference.size(); ++i) {
    auto const d = wide::subtract_with_borrow(a[i], b[i], borrow);
    difference[i] = d.difference;
    borrow = d.borrow;
  }
  return difference;
}

bool less(fixed const& a, fixed const& b) noexcept {
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// a * b for two fractions (integer limbs zero), truncated to 192 fraction bits.
fixed multiply(fixed const& a, fixed const& b) noexcept {
  std::array<u64, 7> product{};
  for (std::size_t i = 0; i < 3; ++i) {
    u64 carry = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      wide::uint128 const p = wide::multiply_add(a[i], b[j], product[i + j], carry);
      product[i + j] = p.low;
      carry = p.high;
    }
    product[i + 3] = carry;
  }
  return {product[3], product[4], product[5], 0};
}

// a / d, truncated.
fixed divide(fixed const& a, u64 d) noexcept {
  fixed quotient{};
  u64 remainder = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    auto const q = wide::divide({remainder, a[i]}, d);
    quotient[i] = q.quotient;
    remainder = q.remainder;
  }
  return quotient;
}

bool is_zero(fixed const& a) noexcept { return (a[0] | a[1] | a[2] | a[3]) == 0; }

// The bits of a from position `low` (0 = the lowest of limb 0) upwards, 64 of them.
u64 bits_from(fixed const& a, int low) noexcept {
  auto const limb = static_cast<std::size_t>(low / 64);
  int const shift = low % 64;
  u64 value = a[limb] >> shift;
  if (shift != 0 && limb + 1 < a.size()) value |= a[limb + 1] << (64 - shift);
  return value;
}

bool any_bit_below(fixed const& a, int position) noexcept {
  auto const limb = static_cast<std::size_t>(position / 64);
  for (std::size_t i = 0; i < limb; ++i) {
    if (a[i] != 0) return true;
  }
  return (a[limb] & ((u64{1} << (position % 64)) - 1)) != 0;
}

// The double nearest to a * 2^-192 (a != 0, well inside the normal range), ties to even.
double to_double(fixed const& a, bool negative) noexcept {
  std::size_t top_limb = a.size() - 1;
  while (a[top_limb] == 0) --top_limb;
  int const top = static_cast<int>(top_limb) * 64 + 63 - std::countl_zero(a[top_limb]);
  int const low = top - 52;
  u64 significand = bits_from(a, low) & (2 * implicit_bit - 1);
  bool const round_bit = ((bits_from(a, low - 1) & 1) != 0);
  bool const sticky = any_bit_below(a, low - 1);
  if (round_bit && (sticky || (significand & 1) != 0)) ++significand;
  // A carry out of the significand makes it 2^53: the exponent field absorbs it.
  int const biased_exponent = low - 192 + 1023 + 52;
  auto const exponent = static_cast<u64>(biased_exponent);
  u64 const sign = negative ? u64{1} << 63 : 0;
  return std::bit_cast<double>(sign | ((exponent << 52) + significand - implicit_bit));
}

// ln x for x = 2^k z by ln x = k ln2 + 2 atanh(t), t = (z - 1) / (z + 1), |t| < 0.172.
double accurate_log(u64 x_bits, i64 k_bias) noexcept {
  reduced const x = reduce(x_bits, k_bias);
  u64 const m = (x.z_bits & significand_mask) | implicit_bit;
  // z = m / one, with one = 2^52 above 1 and 2^53 below.
  u64 const one = (x.z_bits >> 52) == 0x3ff ? implicit_bit : 2 * implicit_bit;
  bool const z_below_one = m < one;
  u64 const numerator = z_below_one ? one - m : m - one;
  u64 const denominator = m + one;

  // t = numerator / denominator, to 192 fraction bits.
  fixed t{};
  u64 remainder = numerator;
  for (std::size_t i = 3; i-- > 0;) {
    auto const q = wide::divide({remainder, 0}, denominator);
    t[i] = q.quotient;
    remainder = q.remainder;
  }
  // atanh t = t + t^3/3 + t^5/5 + ...; each term is below 2^-5 of the one before.
  fixed const t2 = multiply(t, t);
  fixed sum = t;
  fixed power = t;
  for (u64 odd = 3; !is_zero(power); odd += 2) {
    power = multiply(power, t2);
    sum = add(sum, divide(power, odd));
  }
  fixed const log_z = add(sum, sum);

  u64 const k_magnitude = x.k < 0 ? static_cast<u64>(-x.k) : static_cast<u64>(x.k);
  fixed k_ln2{};
  u64 carry = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    wide::uint128 const p = wide::multiply_add(lt::ln2_fraction[2 - i], k_magnitude, carry, 0);
    k_ln2[i] = p.low;
    carry = p.high;
  }
  k_ln2[3] = carry;

  bool const k_negative = x.k < 0;
  if (is_zero(log_z)) return x.k == 0 ? 0.0 : to_double(k_ln2, k_negative);  // z = 1
  if (x.k == 0) return to_double(log_z, z_below_one);
  if (k_negative == z_below_one) return to_double(add(k_ln2, log_z), k_negative);
  if (less(k_ln2, log_z)) return to_double(subtract(log_z, k_ln2), z_below_one);
  return to_double(subtract(k_ln2, log_z), k_negative);
}

// ---- The fast path -----------------------------------------------------------------------

// ln x from the fast path when its rounding test proves the result; otherwise the accurate
// path's result, or nan (never a logarithm here) when the caller asks for the fast path alone.
// Inlined into the row loop: a call per price would cost a sixth of the work.
template <bool fall_back>
[[gnu::always_inline]] inline double fast_log(u64 x_bits, i64 k_bias) noexcept {
  reduced const x = reduce(x_bits, k_bias);
  lt::interval const& entry = lt::intervals[x.index];

  // r = m C 2^-64 - 1 exactly: m C - 2^64 has at most 53 bits, so the product modulo 2^64 is
  // it, and its conversion to double is exact.
  u64 const m = (x.z_bits & significand_mask) | implicit_bit;
  double const r = static_cast<double>(static_cast<i64>(m * entry.reciprocal)) * 0x1p-64;

  // t = k ln2_high + log_high is exact; s + sl = t + r exactly, by the fast two-sum, for
  // every k. The fast two-sum is exact when t and r can be written as integers of at most
  // 53 bits times powers of two with t's power the larger (whatever their magnitudes): t
  // is an integer below 2^53 times 2^-42, and r, below 2^-11 in magnitude, is an integer
  // below 2^53 times its ulp, at most 2^-63. So k = 0, where |t| may be below |r| or 0,
  // needs no other sum.
  auto const k = static_cast<double>(x.k);
  double const t = k * lt::ln2_high + entry.log_high;
  double const t_low = k * lt::ln2_low + entry.log_low;
  double const s = t + r;
  double const sl = r - (s - t);

  // log1p(r) = r + r^2 (-1/2 + r (c3 + r (c4 + r (c5 + r c6)))).
  double q = lt::c5 + r * lt::c6;
  q = lt::c4 + r * q;
  q = lt::c3 + r * q;
  q = -0.5 + r * q;
  double const p = (r * r) * q;

  double const low = sl + (t_low + p);
  double const yh = s + low;
  double const yl = low - (yh - s);
  double const e = x.k == 0 ? entry.rounding_test : rounding_test_away_from_one;
  if (yh == yh + yl * e) [[likely]]
    return yh;
  if constexpr (fall_back) {
    return accurate_log(x_bits, k_bias);
  } else {
    return std::numeric_limits<double>::quiet_NaN();
  }
}

// Positive normal numbers: everything but zeros, subnormals, negatives, inf and nan.
bool is_positive_normal(u64 bits) noexcept {
  return bits - smallest_normal < infinity - smallest_normal;
}

double log_of_other(double x) noexcept {
  auto const bits = std::bit_cast<u64>(x);
  if (x != x) return x + x;  // nan, quieted
  if (bits == infinity) return x;
  if ((bits << 1) == 0) return -std::numeric_limits<double>::infinity();
  if ((bits >> 63) != 0) return std::numeric_limits<double>::quiet_NaN();
  // A subnormal: scaled by 2^52 it is normal and exact.
  return fast_log<true>(std::bit_cast<u64>(x * 0x1p52), -52);
}

// Both natural_log overloads: the fast path inline, everything else out of line.
[[gnu::always_inline]] inline double log_of(double x) noexcept {
  auto const bits = std::bit_cast<u64>(x);
  if (is_positive_normal(bits)) [[likely]]
    return fast_log<true>(bits, 0);
  return log_of_other(x);
}

#ifdef __SSE2__
// The fast path's constants, each in both halves of an SSE2 register.
struct alignas(16) in_both_halves {
  double half[2];
};
constexpr in_both_halves both(double value) noexcept { return {{value, value}}; }
struct pair_constants {
  in_both_halves scale_of_r, ln2_high, ln2_low, c3, c4, c5, c6, minus_half, away_from_one;
};
constexpr pair_constants pair_constants_table{
    both(0x1p-64), both(lt::ln2_high), both(lt::ln2_low),
    both(lt::c3),  both(lt::c4),       both(lt::c5),
    both(lt::c6),  both(-0.5),         both(rounding_test_away_from_one)};

// The constants where the optimiser cannot see their values: seen, it would rebuild each
// pair from a scalar at every use (two instructions) instead of loading it as it stands.
[[gnu::always_inline]] inline pair_constants const* opaque_pair_constants() noexcept {
  pair_constants const* constants = &pair_constants_table;
#ifdef __GNUC__
  __asm__("" : "+r"(constants));
#endif
  return constants;
}

[[gnu::always_inline]] inline __m128d load(in_both_halves const& c) noexcept {
  return _mm_load_pd(c.half);
}

// Two positive normal arguments by fast_log, one after the other.
[[gnu::noinline]] void log_pair_one_at_a_time(u64 bits0, u64 bits1, double* out) noexcept {
  out[0] = fast_log<true>(bits0, 0);
  out[1] = fast_log<true>(bits1, 0);
}

// Two prices' logarithms at once, one in each half of an SSE2 register: fast_log step for
// step, each step the same IEEE operation in each half, so each half gets fast_log's
// bits. The table look-up and the integer steps are per argument, and an argument whose
// rounding test fails takes the accurate path alone. Both arguments positive and normal.
[[gnu::always_inline]] inline void log_pair(u64 bits0, u64 bits1, double* out,
                                            pair_constants const& c) noexcept {
  // As in reduce, with m taken straight from x: z differs from x only in the exponent.
  u64 const shifted0 = bits0 - lt::offset;
  u64 const shifted1 = bits1 - lt::offset;
  lt::interval const& entry0 = lt::intervals[(shifted0 >> lt::index_shift) & lt::index_mask];
  lt::interval const& entry1 = lt::intervals[(shifted1 >> lt::index_shift) & lt::index_mask];
  auto const scaled_r = [](u64 bits, lt::interval const& entry) {
    u64 const m = (bits & significand_mask) | implicit_bit;
    return static_cast<double>(static_cast<i64>(m * entry.reciprocal));
  };
  __m128d const r =
      _mm_mul_pd(_mm_set_pd(scaled_r(bits1, entry1), scaled_r(bits0, entry0)), load(c.scale_of_r));
  __m128d const k = _mm_set_pd(static_cast<double>(static_cast<i64>(shifted1) >> 52),
                               static_cast<double>(static_cast<i64>(shifted0) >> 52));
  // A price in [0.707, 1.414) (k = 0) has its interval's own rounding test: the pair
  // takes the one-at-a-time path then, and every other pair shares one test constant.
  if (_mm_movemask_pd(_mm_cmpeq_pd(k, _mm_setzero_pd())) != 0) [[unlikely]] {
    return log_pair_one_at_a_time(bits0, bits1, out);
  }

  __m128d const t =
      _mm_add_pd(_mm_mul_pd(k, load(c.ln2_high)), _mm_set_pd(entry1.log_high, entry0.log_high));
  __m128d const t_low =
      _mm_add_pd(_mm_mul_pd(k, load(c.ln2_low)), _mm_set_pd(entry1.log_low, entry0.log_low));
  __m128d const s = _mm_add_pd(t, r);
  __m128d const sl = _mm_sub_pd(r, _mm_sub_pd(s, t));

  __m128d q = _mm_add_pd(load(c.c5), _mm_mul_pd(r, load(c.c6)));
  q = _mm_add_pd(load(c.c4), _mm_mul_pd(r, q));
  q = _mm_add_pd(load(c.c3), _mm_mul_pd(r, q));
  q = _mm_add_pd(load(c.minus_half), _mm_mul_pd(r, q));
  __m128d const p = _mm_mul_pd(_mm_mul_pd(r, r), q);

  __m128d const low = _mm_add_pd(sl, _mm_add_pd(t_low, p));
  __m128d const yh = _mm_add_pd(s, low);
  __m128d const yl = _mm_sub_pd(low, _mm_sub_pd(yh, s));
  int const proven =
      _mm_movemask_pd(_mm_cmpeq_pd(yh, _mm_add_pd(yh, _mm_mul_pd(yl, load(c.away_from_one)))));
  _mm_storeu_pd(out, yh);
  if (proven != 3) [[unlikely]] {
    if ((proven & 1) == 0) out[0] = accurate_log(bits0, 0);
    if ((proven & 2) == 0) out[1] = accurate_log(bits1, 0);
  }
}

// Two arguments of which one at least is not positive and normal.
[[gnu::noinline]] void log_pair_of_others(double const* arguments, double* out) noexcept {
  out[0] = log_of(arguments[0]);
  out[1] = log_of(arguments[1]);
}
#endif

}  // namespace

double natural_log(double x) noexcept { return log_of(x); }

void natural_log(std::span<double const> arguments, std::span<double> logarithms) noexcept {
  std::size_t i = 0;
#ifdef __SSE2__
  pair_constants const& constants = *opaque_pair_constants();
  double const* argument = arguments.data();
  double* logarithm = logarithms.data();
  std::size_t const pairs = arguments.size() / 2;
  for (double const* const pairs_end = argument + 2 * pairs; argument != pairs_end;
       argument += 2, logarithm += 2) {
    auto const bits0 = std::bit_cast<u64>(argument[0]);
    auto const bits1 = std::bit_cast<u64>(argument[1]);
    // Both positive and normal: the farther of the two from the smallest normal number is.
    if (std::max(bits0 - smallest_normal, bits1 - smallest_normal) < infinity - smallest_normal)
        [[likely]] {
      log_pair(bits0, bits1, logarithm, constants);
    } else {
      log_pair_of_others(argument, logarithm);
    }
  }
  i = 2 * pairs;
#endif
  // The portable path, and the last argument of an odd row.
  for (; i < arguments.size(); ++i) logarithms[i] = log_of(arguments[i]);
}

namespace logarithm_paths {

std::optional<double> fast(double x) noexcept {
  double const y = fast_log<false>(std::bit_cast<u64>(x), 0);
  if (y != y) return std::nullopt;
  return y;
}

double accurate(double x) noexcept { return accurate_log(std::bit_cast<u64>(x), 0); }

}  // namespace logarithm_paths

}  // namespace price_correlation
