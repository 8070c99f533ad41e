// SPDX-License-Identifier: MIT
// Large fresh blocks of memory given their pages at once rather than a fault a page.
#pragma once

#include <cstddef>

namespace price_correlation {

/// Asks the system to give every whole page in [start, start + bytes) its memory now, in
/// one call, where it would otherwise come one fault a page as each is first written: on
/// a virtual machine a fault can cost ten microseconds, and a history of a few MB has
/// some thousand pages. Only a request: where the system has no such call, or declines,
/// the pages come as before. No byte changes.
void populate_pages(void* start, std::size_t bytes) noexcept;

}  // namespace price_correlation
