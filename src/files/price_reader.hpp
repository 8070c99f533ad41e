// SPDX-License-Identifier: MIT
// Reading the price file: 253 days of 20 whitespace-separated decimal prices, day by day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/text_files.hpp"
#include "tables/table.hpp"

namespace price_correlation {

/// Numbers the reader takes from the front of the price file: 253 days of 20 prices.
inline constexpr std::size_t prices_needed = price_count * series_count;

/// Numbers whose text is this long or longer are rejected rather than read.
inline constexpr std::size_t longest_number = 64 * 1024;

/// What stopped the reading of the price file, and where.
struct read_problem {
  enum class kind {
    system_error,  // the file could not be opened or read; see system_error
    too_few,       // the file ended after numbers_read numbers
    not_a_number,  // the token at line:column is not a number
    out_of_range,  // the number at line:column is beyond the range of a double
    too_long,      // the number at line:column is longest_number characters or more
  };

  kind what;
  std::size_t numbers_read;  // numbers read before it: the price it hit is number numbers_read
  std::uint64_t line;        // from 1; 0 where the problem has no place in the text
  std::uint64_t column;      // from 1, in bytes, at the token's first byte
  std::string text;          // the start of the offending token, as it stands
  bool text_is_cut;          // the token goes on beyond text
  int system_error;          // errno of a system_error, else 0
};

/// The price table as read, and the first problem, if any. Prices the reader could not
/// read are nan; the ones before the problem are as read.
struct price_reading {
  table price_table;
  std::optional<read_problem> problem;
};

/// Reads prices_needed numbers from the front of the file into a 20 × 253 table
/// (number k is the price of series k mod 20 on day k div 20). Reads nothing after the
/// last number it needs and holds only a bounded window of the file.
price_reading read_price_table(input_file& input);

/// The same for text already in memory, delivered to the reader at most `chunk` bytes
/// at a time as a file could be.
price_reading read_price_table(std::string_view text, std::size_t chunk = longest_number);

/// One line of diagnosis, without the program's name: "FILE:LINE:COLUMN: MESSAGE" or
/// "FILE: MESSAGE". Prices are numbered for people: series 1 to 20, days 1 to 253.
std::string describe(const read_problem& problem, std::string_view file_name);

}  // namespace price_correlation
