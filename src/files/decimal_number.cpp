// SPDX-License-Identifier: MIT
// Converting a matched decimal number: one exact operation where the mantissa and the
// power of ten are both exact doubles, std::from_chars for every other number.
#include "files/decimal_number.hpp"

#include <charconv>
#include <system_error>

namespace price_correlation {

conversion convert_number(const decimal& number, std::string_view text, double& value) noexcept {
  using namespace decimal_detail;
  if (!number.truncated && number.mantissa <= exact_mantissa_limit && number.exponent >= -22 &&
      number.exponent <= 22) {
    auto const mantissa = static_cast<double>(number.mantissa);
    double const magnitude =
        number.exponent >= 0
            ? mantissa * exact_powers_of_ten[static_cast<std::size_t>(number.exponent)]
            : mantissa / exact_powers_of_ten[static_cast<std::size_t>(-number.exponent)];
    value = number.negative ? -magnitude : magnitude;
    return conversion::ok;
  }
  // from_chars takes no leading '+'; the rest of the grammar is the same.
  if (text.front() == '+') text.remove_prefix(1);
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc::result_out_of_range) return conversion::ok;
  // Beyond the doubles in one of two directions: too small reads as a zero of its sign,
  // too large is an error. The first significant digit's power of ten tells which.
  if (number.exponent + number.digits - 1 < 0) {
    value = number.negative ? -0.0 : 0.0;
    return conversion::ok;
  }
  return conversion::out_of_range;
}

}  // namespace price_correlation
