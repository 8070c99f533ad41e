// SPDX-License-Identifier: MIT
// The table whose values are left unset: a file of its own, so that a program that never
// asks for one (the tool) links neither it nor the large blocks' allocator.
#include <new>

#include "tables/memory_pages.hpp"
#include "tables/table.hpp"

namespace price_correlation {

table::table(std::size_t rows, std::size_t columns, unset_values)
    : rows_{rows},
      columns_{columns},
      values_{static_cast<double*>(allocate_unset(bytes_of(rows, columns)))} {
  if (values_ == nullptr) throw std::bad_alloc{};
}

}  // namespace price_correlation
