// SPDX-License-Identifier: MIT
// Fuzz target for the price reader: on any bytes, delivered in pieces of any size, its
// table and its first problem must equal those of a plain second reading of the same
// grammar (character classes and strtod over the whole text).
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/price_reader.hpp"

namespace {

using namespace price_correlation;
using kind = read_problem::kind;

constexpr std::size_t quoted_bytes = 32;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct reference_reading {
  std::vector<double> prices;  // as the table holds them: series by series
  std::optional<read_problem> problem;
};

// The same file read the plain way: the whole text at once, one token after another.
reference_reading read_reference(std::string_view text) {
  std::vector<double> prices(prices_needed, std::numeric_limits<double>::quiet_NaN());
  std::size_t at = 0;
  std::size_t count = 0;
  auto const problem_here = [&](kind what, std::size_t token_length, bool cut) {
    std::size_t const line_start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < at; ++i) lines += text[i] == '\n' ? 1 : 0;
    return read_problem{what,
                        count,
                        lines,
                        at - line_start + 1,
                        std::string{text.substr(at, std::min(token_length, quoted_bytes))},
                        cut,
                        0};
  };
  while (count < prices_needed) {
    while (at < text.size() && is_space(text[at])) ++at;
    if (at == text.size()) return {prices, read_problem{kind::too_few, count, 0, 0, {}, false, 0}};

    // The longest run of number-shaped text: sign, digits, point, digits and, once
    // there is a digit, an exponent mark, its sign and its digits.
    std::size_t end = at;
    auto const more = [&](auto accepts) { return end < text.size() && accepts(text[end]); };
    std::size_t digits = 0;
    if (more([](char c) { return c == '+' || c == '-'; })) ++end;
    while (more(is_digit)) ++end, ++digits;
    if (more([](char c) { return c == '.'; })) {
      ++end;
      while (more(is_digit)) ++end, ++digits;
    }
    bool whole = digits != 0;
    if (whole && more([](char c) { return c == 'e' || c == 'E'; })) {
      ++end;
      if (more([](char c) { return c == '+' || c == '-'; })) ++end;
      std::size_t exponent_digits = 0;
      while (more(is_digit)) ++end, ++exponent_digits;
      whole = exponent_digits != 0;
    }
    std::size_t const length = end - at;

    // A number this long is refused however it goes on.
    if (length >= longest_number) return {prices, problem_here(kind::too_long, length, true)};
    if (!whole) {
      std::size_t token = at;
      while (token < text.size() && !is_space(text[token])) ++token;
      return {prices, problem_here(kind::not_a_number, token - at, token - at > quoted_bytes)};
    }
    std::string const number{text.substr(at, length)};
    errno = 0;
    char* parsed_end = nullptr;
    double const value = std::strtod(number.c_str(), &parsed_end);
    if (parsed_end != number.c_str() + number.size()) {
      std::fprintf(stderr, "reference: strtod stopped early in '%s'\n", number.c_str());
      std::abort();
    }
    // strtod gives an infinity for too large and the nearest subnormal or zero, of the
    // right sign, for too small.
    if (errno == ERANGE && std::isinf(value)) {
      return {prices, problem_here(kind::out_of_range, length, length > quoted_bytes)};
    }
    prices[count % series_count * price_count + count / series_count] = value;
    ++count;
    at = end;
  }
  return {prices, std::nullopt};
}

const char* kind_name(kind what) {
  switch (what) {
    case kind::system_error:
      return "system_error";
    case kind::too_few:
      return "too_few";
    case kind::not_a_number:
      return "not_a_number";
    case kind::out_of_range:
      return "out_of_range";
    case kind::too_long:
      return "too_long";
  }
  return "?";
}

void print(const char* who, const std::optional<read_problem>& problem) {
  if (!problem) return (void)std::fprintf(stderr, "  %s: no problem\n", who);
  std::fprintf(stderr, "  %s: %s after %zu numbers at %zu:%zu, cut %d, text (%zu bytes) '%s'\n",
               who, kind_name(problem->what), problem->numbers_read, problem->line, problem->column,
               problem->text_is_cut ? 1 : 0, problem->text.size(),
               describe(*problem, "pricesperday.txt").c_str());
}

bool same(const std::optional<read_problem>& a, const std::optional<read_problem>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->what == b->what && a->numbers_read == b->numbers_read && a->line == b->line &&
         a->column == b->column && a->text == b->text && a->text_is_cut == b->text_is_cut &&
         a->system_error == b->system_error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first two bytes choose how many bytes each read delivers (1 to 65536), so that
  // numbers and white space straddle the reader's refills; the rest is the file.
  if (size < 2) return 0;
  std::size_t const chunk = 1 + (std::size_t{data[0]} | std::size_t{data[1]} << 8U);
  std::string_view const text{reinterpret_cast<const char*>(data) + 2, size - 2};

  price_reading const got = read_price_table(text, chunk);
  reference_reading const expected = read_reference(text);

  if (!same(got.problem, expected.problem)) {
    std::fprintf(stderr, "price reader: problems differ (chunk %zu, %zu bytes)\n", chunk,
                 text.size());
    print("reader", got.problem);
    print("reference", expected.problem);
    std::abort();
  }
  // Whole rows at once: a loop over single cells would spend most of the fuzzer's time.
  for (std::size_t s = 0; s < series_count; ++s) {
    double const* const expected_row = expected.prices.data() + s * price_count;
    if (std::memcmp(got.price_table[s].data(), expected_row, price_count * sizeof(double)) != 0) {
      for (std::size_t d = 0; d < price_count; ++d) {
        double const cell = got.price_table[s][d];
        if (std::bit_cast<std::uint64_t>(cell) != std::bit_cast<std::uint64_t>(expected_row[d])) {
          std::fprintf(stderr,
                       "price reader: number %zu is %a, the reference reads %a (chunk %zu)\n",
                       d * series_count + s, cell, expected_row[d], chunk);
        }
      }
      std::abort();
    }
  }
  // A diagnosis is one line of printable text, whatever bytes it quotes.
  if (got.problem) {
    for (char const c : describe(*got.problem, "pricesperday.txt")) {
      if (c < 0x20 || c > 0x7e) {
        std::fprintf(stderr, "price reader: diagnosis holds byte 0x%02x\n",
                     static_cast<unsigned>(static_cast<unsigned char>(c)));
        std::abort();
      }
    }
  }
  return 0;
}
