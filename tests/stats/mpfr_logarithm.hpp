// SPDX-License-Identifier: MIT
// MPFR's natural logarithm, the oracle the tool's own logarithm is checked against.
#pragma once

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace price_correlation::oracle {

/// ln x by MPFR: correctly rounded to a double (to nearest, ties to even), and at 200 bits
/// for how close ln x lies to a midpoint between two doubles. Not thread safe.
class mpfr_logarithm {
 public:
  mpfr_logarithm() noexcept {
    // MPFR's widest exponent range: no result can be subnormal there, and every double,
    // subnormals included, converts exactly into 53 bits.
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_init2(argument_, 53);
    mpfr_init2(result_, 53);
    mpfr_init2(wide_, 200);
  }
  ~mpfr_logarithm() {
    mpfr_clear(argument_);
    mpfr_clear(result_);
    mpfr_clear(wide_);
  }
  mpfr_logarithm(mpfr_logarithm const&) = delete;
  mpfr_logarithm& operator=(mpfr_logarithm const&) = delete;

  /// The double nearest to ln x, with C's special values (MPFR's are the same).
  double operator()(double x) noexcept {
    mpfr_set_d(argument_, x, MPFR_RNDN);
    mpfr_log(result_, argument_, MPFR_RNDN);
    return mpfr_get_d(result_, MPFR_RNDN);
  }

  /// How far ln x lies from the nearest midpoint between two doubles, in units in the last
  /// place of the result: 0.5 for a double, near 0 for the hardest to round. x positive,
  /// finite and not 1.
  double distance_to_midpoint(double x) noexcept {
    mpfr_set_d(argument_, x, MPFR_RNDN);
    mpfr_log(wide_, argument_, MPFR_RNDN);
    mpfr_abs(wide_, wide_, MPFR_RNDN);
    // |ln x| = f 2^e with f in [1/2, 1): scaled by 2^(53 - e), one unit is one ulp of the
    // double, and the fraction of that is the position between two doubles (exact steps).
    mpfr_mul_2si(wide_, wide_, 53 - mpfr_get_exp(wide_), MPFR_RNDN);
    mpfr_frac(wide_, wide_, MPFR_RNDN);
    mpfr_sub_d(wide_, wide_, 0.5, MPFR_RNDN);
    return std::fabs(mpfr_get_d(wide_, MPFR_RNDN));
  }

 private:
  mpfr_t argument_;
  mpfr_t result_;
  mpfr_t wide_;
};

/// a and b are the same double, or both nan (of any sign or payload).
inline bool same_bits(double a, double b) noexcept {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace price_correlation::oracle
