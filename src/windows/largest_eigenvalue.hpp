// SPDX-License-Identifier: MIT
// The largest eigenvalue of a symmetric matrix, by the Lanczos method.
#pragma once

#include <cstddef>
#include <span>

namespace price_correlation {

/// The largest eigenvalue of the symmetric n × n matrix (row by row, both halves filled),
/// to a relative 1e-11 or better for any matrix of finite values; nan for n = 0. The same
/// matrix gives the same bits on every run and every thread.
[[nodiscard]] double largest_eigenvalue(std::span<const double> matrix, std::size_t n);

}  // namespace price_correlation
