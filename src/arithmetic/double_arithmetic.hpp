// SPDX-License-Identifier: MIT
// The arithmetic every printed digit depends on: IEEE 754 doubles, each operation rounded
// once to double. A build whose doubles are anything else stops here.
#pragma once

#include <cfloat>
#include <limits>

static_assert(std::numeric_limits<double>::is_iec559,
              "price_correlation needs IEEE 754 double-precision arithmetic");
// x87 arithmetic (the default of 32-bit x86) keeps intermediates in 80 bits and rounds them
// twice: every sum, product and logarithm could then differ in its last bits.
static_assert(FLT_EVAL_METHOD == 0,
              "price_correlation needs doubles evaluated in double precision "
              "(FLT_EVAL_METHOD == 0); on 32-bit x86 compile with -msse2 -mfpmath=sse");
