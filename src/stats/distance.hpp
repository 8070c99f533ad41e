// SPDX-License-Identifier: MIT
// Correlation distances.
#pragma once

#include "tables/table.hpp"

namespace price_correlation {

/// Each cell's distance √(2·(1 − ρ)): 0 for ρ = 1, √2 for 0, 2 for −1. A finite
/// correlation that rounding left above 1 counts as 1; nan and infinities stay
/// non-finite.
[[nodiscard]] table compute_distance(const table& correlation_matrix);

}  // namespace price_correlation
