// SPDX-License-Identifier: MIT
// The natural logarithm, correctly rounded, from basic IEEE arithmetic only.
#pragma once

#include <optional>
#include <span>

namespace price_correlation {

/// ln(x) rounded to the nearest double (ties to even), for every double, with C's special
/// values: ln(±0) = -inf, ln(negative) and ln(nan) = nan, ln(+inf) = +inf, ln(1) = +0. It
/// uses no math library, so its bits are the same on every compiler, CPU and system.
/// Expects the default rounding mode (to nearest).
double natural_log(double x) noexcept;

/// Each logarithm[i] = natural_log(argument[i]), for i below arguments.size() (logarithms
/// holds at least as many); a row at a time is faster than a call a value.
void natural_log(std::span<double const> arguments, std::span<double> logarithms) noexcept;

// The two paths of natural_log on their own, for tests and benchmarks; x positive and normal.
namespace logarithm_paths {

/// The fast path: ln x when its rounding test proves the result correctly rounded, else
/// nothing (natural_log then takes the accurate path).
std::optional<double> fast(double x) noexcept;

/// The accurate path, which natural_log takes when the fast one cannot decide.
double accurate(double x) noexcept;

}  // namespace logarithm_paths

}  // namespace price_correlation
