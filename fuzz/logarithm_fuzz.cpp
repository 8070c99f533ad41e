// SPDX-License-Identifier: MIT
// Fuzz target for the correctly rounded logarithm: every double, taken from each 8 bytes of
// the input, must have MPFR's logarithm, one call at a time and as a row.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "mpfr_logarithm.hpp"
#include "stats/logarithm.hpp"

namespace {

[[noreturn]] void fail(char const* what, double x, double got, double expected) {
  std::fprintf(stderr, "logarithm: %s of %a (bits %016llx) is %a, MPFR gives %a\n", what, x,
               static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)), got, expected);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static price_correlation::oracle::mpfr_logarithm mpfr_log;
  if (size < 8) return 0;
  std::vector<double> arguments(size / 8);
  std::memcpy(arguments.data(), data, arguments.size() * 8);
  std::vector<double> row(arguments.size());
  price_correlation::natural_log(arguments, row);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    double const x = arguments[i];
    double const expected = mpfr_log(x);
    double const got = price_correlation::natural_log(x);
    if (!price_correlation::oracle::same_bits(got, expected)) fail("natural_log", x, got, expected);
    if (!price_correlation::oracle::same_bits(row[i], expected)) {
      fail("the row's natural_log", x, row[i], expected);
    }
  }
  return 0;
}
