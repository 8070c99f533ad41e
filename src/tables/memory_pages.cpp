// SPDX-License-Identifier: MIT
// Pages populated with one madvise call on Linux; elsewhere nothing is asked.
#include "tables/memory_pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace price_correlation {

void populate_pages(void* start, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static long const page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || bytes == 0) return;
  auto const size = static_cast<std::uintptr_t>(page);
  auto const first = reinterpret_cast<std::uintptr_t>(start);
  std::uintptr_t const begin = (first + size - 1) / size * size;
  std::uintptr_t const end = (first + bytes) / size * size;
  // Kernels before 5.14 do not know the request and refuse it: the pages then come by
  // faults, as they would have.
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace price_correlation
