// The matrix text format.
#include "files/matrix_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace price_correlation {

int exponent_digits_from_environment() {
  char const* const setting = std::getenv("PRINTF_EXPONENT_DIGITS");
  bool const two = setting != nullptr && setting[0] >= '0' && setting[0] <= '2';
  return two ? 2 : 3;
}

char* format_value(char* out, double value, int exponent_digits) noexcept {
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);  // whatever its sign bit
    return out + 3;
  }
  // General notation with 6 significant digits, exactly as printf's %.6g in the C locale.
  auto const [end, error] =
      std::to_chars(out, out + longest_value_text, value, std::chars_format::general, 6);
  // The exponent comes with at least two digits; pad it to the wanted width.
  char* const e = static_cast<char*>(std::memchr(out, 'e', static_cast<std::size_t>(end - out)));
  if (e == nullptr) return end;
  char* const digits = e + 2;  // after the sign
  auto const width = end - digits;
  if (width >= exponent_digits) return end;
  auto const pad = exponent_digits - width;
  std::memmove(digits + pad, digits, static_cast<std::size_t>(width));
  std::memset(digits, '0', static_cast<std::size_t>(pad));
  return end + pad;
}

std::string matrix_text(const table& matrix, int exponent_digits) {
  std::string text;
  text.resize(matrix.rows() * (matrix.columns() * (longest_value_text + 1) + 1));
  char* out = text.data();
  for (std::size_t row = 0; row < matrix.rows(); ++row) {
    for (double const value : matrix[row]) {
      out = format_value(out, value, exponent_digits);
      *out++ = '\t';
    }
    *out++ = '\n';
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

void write_matrix(output_file& output, const table& matrix, int exponent_digits) {
  output.write(matrix_text(matrix, exponent_digits));
}

}  // namespace price_correlation
