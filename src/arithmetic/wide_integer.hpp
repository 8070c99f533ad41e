// SPDX-License-Identifier: MIT
// Unsigned 128-bit integers as two 64-bit halves, with the few operations the logarithm's
// accurate path and the value text need: full 64 x 64-bit products, the carries added to
// them, and the division of a 128-bit number by a 64-bit one.
//
// Where the compiler has a 128-bit integer type (GCC and Clang on 64-bit targets), the
// products and divisions use it; elsewhere (32-bit targets) they are built from 32-bit
// halves. Both give the same results, and both are compiled and tested on every build.
#pragma once

#include <cstdint>

namespace price_correlation::wide {

using u64 = std::uint64_t;

/// A 128-bit unsigned number, high * 2^64 + low.
struct uint128 {
  u64 high;
  u64 low;
  friend constexpr bool operator==(uint128 const&, uint128 const&) = default;
};

/// a + b + carry, with the carry out (0 or 1); `carry` must be 0 or 1.
struct sum_with_carry {
  u64 sum;
  u64 carry;
};
constexpr sum_with_carry add_with_carry(u64 a, u64 b, u64 carry) noexcept {
  u64 const partial = a + b;
  u64 const sum = partial + carry;
  return {sum, static_cast<u64>(partial < a) | static_cast<u64>(sum < partial)};
}

/// a - b - borrow, with the borrow out (0 or 1); `borrow` must be 0 or 1.
struct difference_with_borrow {
  u64 difference;
  u64 borrow;
};
constexpr difference_with_borrow subtract_with_borrow(u64 a, u64 b, u64 borrow) noexcept {
  u64 const partial = a - b;
  u64 const difference = partial - borrow;
  return {difference, static_cast<u64>(a < b) | static_cast<u64>(partial < borrow)};
}

/// The quotient and remainder of a division.
struct quotient_and_remainder {
  u64 quotient;
  u64 remainder;
  friend constexpr bool operator==(quotient_and_remainder const&,
                                   quotient_and_remainder const&) = default;
};

/// n >> shift, for 0 < shift < 128, when the result fits in 64 bits.
constexpr u64 shift_right(uint128 n, int shift) noexcept {
  if (shift >= 64) return n.high >> (shift - 64);
  return (n.high << (64 - shift)) | (n.low >> shift);
}

/// How n's `shift` lowest bits compare with one half of 2^shift (0 < shift < 128):
/// -1 below it, 0 at it, 1 above it.
constexpr int compare_low_bits_with_half(uint128 n, int shift) noexcept {
  u64 high = 0;
  u64 low = 0;
  u64 half_high = 0;
  u64 half_low = 0;
  if (shift > 64) {
    high = n.high & ((u64{1} << (shift - 64)) - 1);
    low = n.low;
    half_high = u64{1} << (shift - 65);
  } else {
    low = shift == 64 ? n.low : n.low & ((u64{1} << shift) - 1);
    half_low = u64{1} << (shift - 1);
  }
  if (high != half_high) return high < half_high ? -1 : 1;
  if (low != half_low) return low < half_low ? -1 : 1;
  return 0;
}

// From 32-bit halves: schoolbook multiplication, and long division a bit at a time.
namespace portable {

constexpr uint128 multiply(u64 a, u64 b) noexcept {
  u64 const a_low = a & 0xffffffff;
  u64 const a_high = a >> 32;
  u64 const b_low = b & 0xffffffff;
  u64 const b_high = b >> 32;
  u64 const low_low = a_low * b_low;
  u64 const high_low = a_high * b_low;
  u64 const low_high = a_low * b_high;
  u64 const high_high = a_high * b_high;
  // The middle column adds three 32-bit parts: below 2^34, it cannot overflow.
  u64 const middle = (low_low >> 32) + (high_low & 0xffffffff) + (low_high & 0xffffffff);
  return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xffffffff)};
}

/// n / d for n.high < d, so that the quotient fits in 64 bits.
constexpr quotient_and_remainder divide(uint128 n, u64 d) noexcept {
  u64 remainder = n.high;
  u64 quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    // remainder < d here; doubled it may pass 2^64, and is then above d.
    bool const overflow = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((n.low >> bit) & 1);
    quotient <<= 1;
    if (overflow || remainder >= d) {
      remainder -= d;
      quotient |= 1;
    }
  }
  return {quotient, remainder};
}

}  // namespace portable

#ifdef __SIZEOF_INT128__
inline constexpr bool has_native = true;

// With the compiler's 128-bit type: one instruction or library call each.
namespace native {

__extension__ using u128 = unsigned __int128;

constexpr uint128 multiply(u64 a, u64 b) noexcept {
  u128 const product = u128{a} * b;
  return {static_cast<u64>(product >> 64), static_cast<u64>(product)};
}

/// n / d for n.high < d, so that the quotient fits in 64 bits.
constexpr quotient_and_remainder divide(uint128 n, u64 d) noexcept {
  u128 const dividend = (u128{n.high} << 64) | n.low;
  return {static_cast<u64>(dividend / d), static_cast<u64>(dividend % d)};
}

}  // namespace native

using native::divide;
using native::multiply;
#else
inline constexpr bool has_native = false;
using portable::divide;
using portable::multiply;
#endif

/// a * b + c + d, which never exceeds 2^128 - 1.
constexpr uint128 multiply_add(u64 a, u64 b, u64 c, u64 d) noexcept {
  uint128 const product = multiply(a, b);
  auto const [low, carry] = add_with_carry(product.low, c, 0);
  auto const [sum, carry_d] = add_with_carry(low, d, 0);
  return {product.high + carry + carry_d, sum};
}

}  // namespace price_correlation::wide
