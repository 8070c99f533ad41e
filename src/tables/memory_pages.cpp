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
  auto const size = static_cast<std::size_t>(page);
  auto* const first = static_cast<char*>(start);
  // From the first page boundary in the block to the last one: pages the block shares
  // with its neighbours are left as they are.
  std::size_t const skip = (size - reinterpret_cast<std::uintptr_t>(first) % size) % size;
  if (bytes <= skip) return;
  std::size_t const length = (bytes - skip) / size * size;
  // Kernels before 5.14 do not know the request and refuse it: the pages then come by
  // faults, as they would have.
  if (length > 0) (void)madvise(first + skip, length, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace price_correlation
