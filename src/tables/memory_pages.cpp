// SPDX-License-Identifier: MIT
// Pages asked for with madvise on Linux, on huge pages where it offers them; elsewhere
// plain malloc.
#include "tables/memory_pages.hpp"

#include <cstdint>
#include <cstdio>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace price_correlation {
namespace {

#if defined(__linux__) && defined(MADV_POPULATE_WRITE) && defined(MADV_HUGEPAGE)
// The size of the huge pages that the kernel may back an aligned block with, or 0 where
// it has none (or says nothing of them).
std::size_t read_huge_page_size() noexcept {
  std::FILE* const file = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r");
  if (file == nullptr) return 0;
  unsigned long long size = 0;
  bool const read = std::fscanf(file, "%llu", &size) == 1;
  (void)std::fclose(file);
  // A power of two of at most 1 GiB, or none.
  if (!read || size == 0 || size > (1ULL << 30) || (size & (size - 1)) != 0) return 0;
  return static_cast<std::size_t>(size);
}

// Gives every whole page in [start, start + bytes) its memory now, in one call; pages the
// block shares with its neighbours are left as they are.
void populate(char* start, std::size_t bytes) noexcept {
  static long const page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || bytes == 0) return;
  auto const size = static_cast<std::size_t>(page);
  std::size_t const skip = (size - reinterpret_cast<std::uintptr_t>(start) % size) % size;
  if (bytes <= skip) return;
  std::size_t const length = (bytes - skip) / size * size;
  // Kernels before 5.14 do not know the request and refuse it: the pages then come by
  // faults, as they would have.
  if (length > 0) (void)madvise(start + skip, length, MADV_POPULATE_WRITE);
}
#endif

}  // namespace

void* allocate_unset(std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE) && defined(MADV_HUGEPAGE)
  static std::size_t const huge = read_huge_page_size();
  // Worth a huge page from an eighth of one: the block is then rounded up to whole huge
  // pages, so that no other block shares them, and only its own bytes are asked for.
  if (huge != 0 && bytes >= huge / 8 && bytes <= SIZE_MAX - huge) {
    std::size_t const rounded = (bytes + huge - 1) / huge * huge;
    void* block = nullptr;
    if (posix_memalign(&block, huge, rounded) == 0) {
      (void)madvise(block, rounded, MADV_HUGEPAGE);
      populate(static_cast<char*>(block), bytes);
      return block;
    }
  }
  void* const block = std::malloc(bytes);
  if (block != nullptr) populate(static_cast<char*>(block), bytes);
  return block;
#else
  return std::malloc(bytes);
#endif
}

}  // namespace price_correlation
