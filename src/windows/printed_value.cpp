// SPDX-License-Identifier: MIT
// Rounding a value to its 6-digit text without writing it: the text's digits form an
// integer m below 10^6, and the text reads back as m / 10^k, which one division of two
// exact doubles gives correctly rounded, as a correct reader of the text would.
#include "windows/printed_value.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "files/decimal_number.hpp"
#include "files/value_text.hpp"

namespace price_correlation {

double printed_value_through_text(double value) noexcept {
  if (!std::isfinite(value)) return value;
  char text[longest_value_text + 1];
  char const* const end = format_value(text, value, 3);
  std::string_view const written{text, static_cast<std::size_t>(end - text)};
  auto const byte_at = [written](std::size_t at) {
    return at < written.size() ? static_cast<int>(static_cast<unsigned char>(written[at])) : -1;
  };
  number_match const match = match_number(byte_at);
  double read = 0.0;
  static_cast<void>(convert_number(match.number, written, read));
  return read;
}

namespace {

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define PRICE_CORRELATION_AVX 1
// The same steps four at a time, where the processor has AVX; the last one to three
// values go as printed_values takes them.
__attribute__((target("avx"))) std::size_t printed_values_avx(const double* values,
                                                              std::size_t count,
                                                              double* out) noexcept {
  __m256d const magnitude_bits = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    __m256d const value = _mm256_loadu_pd(values + k);
    __m256d const magnitude = _mm256_and_pd(value, magnitude_bits);
    __m256d const in_range =
        _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(0.001), _CMP_GE_OS),
                      _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(10.0), _CMP_LT_OS),
                                    _mm256_cmp_pd(magnitude, _mm256_set1_pd(1.0), _CMP_NEQ_UQ)));
    __m256d power = _mm256_set1_pd(1e8);
    power = _mm256_blendv_pd(power, _mm256_set1_pd(1e7),
                             _mm256_cmp_pd(magnitude, _mm256_set1_pd(0.01), _CMP_GE_OS));
    power = _mm256_blendv_pd(power, _mm256_set1_pd(1e6),
                             _mm256_cmp_pd(magnitude, _mm256_set1_pd(0.1), _CMP_GE_OS));
    power = _mm256_blendv_pd(power, _mm256_set1_pd(1e5),
                             _mm256_cmp_pd(magnitude, _mm256_set1_pd(1.0), _CMP_GE_OS));
    __m256d const scaled = _mm256_mul_pd(magnitude, power);
    __m256d const below = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(scaled));
    __m256d const fraction = _mm256_sub_pd(scaled, below);
    __m256d const off_half =
        _mm256_and_pd(_mm256_sub_pd(fraction, _mm256_set1_pd(0.5)), magnitude_bits);
    __m256d const fast = _mm256_and_pd(
        in_range,
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(scaled, _mm256_set1_pd(100001.0), _CMP_GE_OS),
                                    _mm256_cmp_pd(scaled, _mm256_set1_pd(999998.0), _CMP_LE_OS)),
                      _mm256_cmp_pd(off_half, _mm256_set1_pd(1e-5), _CMP_GE_OS)));
    if (_mm256_movemask_pd(fast) != 15) {
      for (std::size_t lane = 0; lane < 4; ++lane) out[k + lane] = printed_value(values[k + lane]);
      continue;
    }
    __m256d const up = _mm256_cmp_pd(fraction, _mm256_set1_pd(0.5), _CMP_GE_OS);
    __m256d const digits = _mm256_add_pd(below, _mm256_and_pd(up, _mm256_set1_pd(1.0)));
    __m256d const sign = _mm256_andnot_pd(magnitude_bits, value);
    _mm256_storeu_pd(out + k, _mm256_or_pd(_mm256_div_pd(digits, power), sign));
  }
  return k;
}

bool has_avx() noexcept {
  static bool const found = __builtin_cpu_supports("avx") != 0;
  return found;
}
#endif

}  // namespace

void printed_values(const double* values, std::size_t count, double* out) noexcept {
  std::size_t k = 0;
#if defined(PRICE_CORRELATION_AVX)
  if (has_avx()) k = printed_values_avx(values, count, out);
#endif
#if defined(__SSE2__)
  // printed_value's inline steps in two lanes: the same multiplication, truncation,
  // tests and division; a pair with a lane outside them takes printed_value whole.
  __m128d const magnitude_bits = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  for (; k + 2 <= count; k += 2) {
    __m128d const value = _mm_loadu_pd(values + k);
    __m128d const magnitude = _mm_and_pd(value, magnitude_bits);
    __m128d const in_range = _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(0.001)),
                                        _mm_and_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(10.0)),
                                                   _mm_cmpneq_pd(magnitude, _mm_set1_pd(1.0))));
    __m128d power = _mm_set1_pd(1e8);
    auto const choose = [&](double from, double chosen) {
      __m128d const above = _mm_cmpge_pd(magnitude, _mm_set1_pd(from));
      power = _mm_or_pd(_mm_and_pd(above, _mm_set1_pd(chosen)), _mm_andnot_pd(above, power));
    };
    choose(0.01, 1e7);
    choose(0.1, 1e6);
    choose(1.0, 1e5);
    __m128d const scaled = _mm_mul_pd(magnitude, power);
    // Below 10^6 in range, so the truncation to 32 bits is the whole part.
    __m128d const below = _mm_cvtepi32_pd(_mm_cvttpd_epi32(scaled));
    __m128d const fraction = _mm_sub_pd(scaled, below);
    __m128d const off_half = _mm_and_pd(_mm_sub_pd(fraction, _mm_set1_pd(0.5)), magnitude_bits);
    __m128d const fast =
        _mm_and_pd(in_range, _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(scaled, _mm_set1_pd(100001.0)),
                                                   _mm_cmple_pd(scaled, _mm_set1_pd(999998.0))),
                                        _mm_cmpge_pd(off_half, _mm_set1_pd(1e-5))));
    if (_mm_movemask_pd(fast) != 3) {
      out[k] = printed_value(values[k]);
      out[k + 1] = printed_value(values[k + 1]);
      continue;
    }
    __m128d const up = _mm_cmpge_pd(fraction, _mm_set1_pd(0.5));
    __m128d const digits = _mm_add_pd(below, _mm_and_pd(up, _mm_set1_pd(1.0)));
    __m128d const sign = _mm_andnot_pd(magnitude_bits, value);
    _mm_storeu_pd(out + k, _mm_or_pd(_mm_div_pd(digits, power), sign));
  }
#endif
  for (; k < count; ++k) out[k] = printed_value(values[k]);
}

double printed_value_of_any(double value) noexcept {
  if (!std::isfinite(value) || value == 0.0) return value;
  auto const& powers = decimal_detail::exact_powers_of_ten;
  double const magnitude = std::fabs(value);
  // A first guess at the decimal exponent from the binary one (floor(e · log10 2), to
  // within one); one step corrects it. Subnormals guess far off and take the text.
  int const binary_exponent =
      static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int k = 5 - ((binary_exponent * 1233) >> 12);
  for (int step = 0; step < 2; ++step) {
    if (k < 0 || k >= static_cast<int>(powers.size())) break;
    // One rounding: the scaled value is within 1.2e-10 of the exact one.
    double const scaled = magnitude * powers[static_cast<std::size_t>(k)];
    if (scaled >= 1e6) {
      --k;
      continue;
    }
    if (scaled < 1e5) {
      ++k;
      continue;
    }
    // Away from the ends of the decade and from halfway between two texts, the scaled
    // value rounds to the same digits as the exact value does; elsewhere the text decides.
    auto const below = static_cast<std::int64_t>(scaled);
    double const fraction = scaled - static_cast<double>(below);
    if (scaled < 100001.0 || scaled > 999998.0 || std::fabs(fraction - 0.5) < 1e-5) break;
    double const digits = static_cast<double>(fraction < 0.5 ? below : below + 1);
    return std::copysign(digits / powers[static_cast<std::size_t>(k)], value);
  }
  return printed_value_through_text(value);
}

}  // namespace price_correlation
