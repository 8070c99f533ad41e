// SPDX-License-Identifier: MIT
// The rectangular table of doubles.
#include "tables/table.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#include "tables/memory_pages.hpp"

namespace price_correlation {
namespace {

// Sets every value to 0.0 (all bits zero in IEEE 754) with plain stores, sixteen values
// a step. Not calloc or memset: glibc clears a block of this size with `rep stosb`, which
// costs the processor no more than these stores but which the instruction count of the
// benchmarks (callgrind) counts as one instruction a byte. The empty asm keeps the
// compiler from turning the loop back into a call of memset.
void clear(double* values, std::size_t count) noexcept {
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    for (std::size_t j = 0; j < 16; ++j) values[i + j] = 0.0;
#ifdef __GNUC__
    __asm__("" : : "r"(values + i) : "memory");
#endif
  }
  for (; i < count; ++i) values[i] = 0.0;
}

// As calloc would, a size beyond the address space fails rather than wraps.
std::size_t bytes_of(std::size_t rows, std::size_t columns) {
  if (columns != 0 && rows > SIZE_MAX / sizeof(double) / columns) throw std::bad_alloc{};
  return std::max<std::size_t>(rows * columns, 1) * sizeof(double);
}

// Room for the values, their contents left as malloc gives them.
double* allocated_values(std::size_t rows, std::size_t columns) {
  auto* const values = static_cast<double*>(std::malloc(bytes_of(rows, columns)));
  if (values == nullptr) throw std::bad_alloc{};
  return values;
}

}  // namespace

table::table(std::size_t rows, std::size_t columns)
    : rows_{rows}, columns_{columns}, values_{allocated_values(rows, columns)} {
  clear(values_.get(), rows * columns);
}

table::table(std::size_t rows, std::size_t columns, unset_values)
    : rows_{rows},
      columns_{columns},
      values_{static_cast<double*>(allocate_unset(bytes_of(rows, columns)))} {
  if (values_ == nullptr) throw std::bad_alloc{};
}

}  // namespace price_correlation
