// SPDX-License-Identifier: MIT
// The rectangular table of doubles.
#include "tables/table.hpp"

#include <algorithm>
#include <new>

namespace price_correlation {

// All bits zero is 0.0 in IEEE 754, and memory the system hands out fresh is already
// zero, so calloc spares clearing it a second time.
table::table(std::size_t rows, std::size_t columns)
    : rows_{rows},
      columns_{columns},
      values_{static_cast<double*>(
          std::calloc(std::max<std::size_t>(rows * columns, 1), sizeof(double)))} {
  if (!values_) throw std::bad_alloc{};
}

}  // namespace price_correlation
