// SPDX-License-Identifier: MIT
// Large fresh blocks of memory given their pages at once rather than a fault a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace price_correlation {

/// Room for `bytes` whose contents are left unset, to be freed with std::free; null where
/// there is none. Its pages are had at once, in one request, where they would otherwise
/// come one fault a page as each is first written: on a virtual machine a fault can cost
/// ten microseconds, and a history of a few MB has some thousand pages. A block of some
/// hundred KiB or more is also placed on huge pages where the system has them (2 MiB on
/// x86-64 Linux), where one fault gives 512 pages' worth. Only requests: where the system
/// has no such calls, or declines them, the pages come as before. No byte is written.
[[nodiscard]] void* allocate_unset(std::size_t bytes) noexcept;

/// Frees a block of allocate_unset.
struct free_unset {
  void operator()(void* block) const noexcept { std::free(block); }
};

/// `count` values of T left unset, from allocate_unset; std::bad_alloc where there is no
/// room for them. For types that need no construction (char, double).
template <typename T>
[[nodiscard]] std::unique_ptr<T[], free_unset> unset_room(std::size_t count) {
  if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc{};
  void* const block = allocate_unset(count == 0 ? sizeof(T) : count * sizeof(T));
  if (block == nullptr) throw std::bad_alloc{};
  return std::unique_ptr<T[], free_unset>{static_cast<T*>(block)};
}

}  // namespace price_correlation
