// SPDX-License-Identifier: MIT
// The history reader: one pass over the lines, each field checked where it stands.
#include "windows/history.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "files/decimal_number.hpp"

namespace price_correlation {
namespace {

// The next line of `text` from `at`, without its line end (LF or CR LF); moves `at` past it.
std::string_view next_line(std::string_view text, std::size_t& at) noexcept {
  std::size_t const end = text.find('\n', at);
  std::size_t const stop = end == std::string_view::npos ? text.size() : end;
  std::string_view line = text.substr(at, stop - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The tab-separated fields of `line` into `fields`, whose room serves every line.
void split_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t const tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// A price as the tool reads one, the whole field and nothing else; nullopt otherwise.
std::optional<double> read_price(std::string_view field) noexcept {
  auto const byte_at = [field](std::size_t at) {
    return at < field.size() ? static_cast<int>(static_cast<unsigned char>(field[at])) : -1;
  };
  number_match const match = match_number(byte_at);
  if (!match.is_number || match.length != field.size()) return std::nullopt;
  double value = 0.0;
  if (convert_number(match.number, field, value) != conversion::ok) return std::nullopt;
  if (!(value > 0.0) || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Text of the file as a message shows it: a control character (C0, DEL, C1) or a bidi
// control as an escape, so that a name or a price can neither drive the terminal nor
// turn the message around; all other bytes as they are.
std::string shown(std::string_view text) {
  constexpr char hex_digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto const byte = static_cast<unsigned char>(text[at]);
    auto const next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0U;
    auto const third = at + 2 < text.size() ? static_cast<unsigned char>(text[at + 2]) : 0U;
    bool const bidi = byte == 0xe2 && ((next == 0x80 && third >= 0xaa && third <= 0xae) ||
                                       (next == 0x81 && third >= 0xa6 && third <= 0xa9));
    if (byte < 0x20 || byte == 0x7f || (byte == 0xc2 && next >= 0x80 && next <= 0x9f)) {
      unsigned const code = byte == 0xc2 ? next : byte;
      out += "\\x";
      out += hex_digits[code >> 4U];
      out += hex_digits[code & 0xfU];
      if (byte == 0xc2) ++at;
    } else if (bidi) {
      out += next == 0x80 ? "\\u202" : "\\u206";
      out += hex_digits[third & 0xfU];
      at += 2;
    } else {
      out += text[at];
    }
  }
  return out;
}

// A field quoted for a message, cut short where it is long.
std::string quoted(std::string_view field) {
  constexpr std::size_t longest = 40;
  std::string text{"\""};
  text += shown(field.substr(0, longest));
  if (field.size() > longest) text += "...";
  text += '"';
  return text;
}

}  // namespace

bool is_iso_date(std::string_view text) noexcept {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  std::size_t const starts[3] = {0, 5, 8};
  std::size_t const lengths[3] = {4, 2, 2};
  for (std::size_t p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < lengths[p]; ++i) {
      char const c = text[starts[p] + i];
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  int const year = parts[0];
  int const month = parts[1];
  int const day = parts[2];
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int const days = month_days[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= days;
}

history_reading read_history(std::string_view text, std::string_view file_name) {
  std::string const where{file_name};
  auto const refuse = [&](std::size_t line, const std::string& what) {
    return history_reading{std::nullopt, where + ": line " + std::to_string(line) + ": " + what};
  };
  std::size_t at = 0;
  if (text.empty()) return {std::nullopt, where + ": is empty; it needs a header line"};
  std::vector<std::string_view> header;
  split_fields(next_line(text, at), header);
  if (header[0] != "date") {
    return refuse(1, "the header must start with \"date\" and a tab, then the series' names");
  }
  std::size_t const series = header.size() - 1;
  if (series < 2)
    return refuse(1, "names " + std::to_string(series) + " series; 2 or more are needed");
  std::vector<std::string> names;
  names.reserve(series);
  for (std::size_t s = 1; s <= series; ++s) {
    if (header[s].empty())
      return refuse(1, "the name of series " + std::to_string(s) + " is empty");
    names.emplace_back(header[s]);
  }

  // The prices day by day, as they come; the table wants them series by series.
  // Room for a date and its prices on every line, so that nothing is copied as it grows;
  // no more than the text can hold, a line of prices taking 10 + 2 · series bytes or more.
  std::vector<std::string> dates;
  std::vector<double> by_day;
  std::size_t const line_ends = static_cast<std::size_t>(
      std::count(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), '\n'));
  std::size_t const lines = std::min(line_ends + 1, text.size() / (10 + 2 * series) + 1);
  dates.reserve(lines);
  by_day.reserve(lines * series);
  std::vector<std::string_view> fields;
  fields.reserve(series + 1);
  std::size_t line_number = 1;
  while (at < text.size()) {
    ++line_number;
    split_fields(next_line(text, at), fields);
    if (fields.size() != series + 1) {
      return refuse(line_number, "holds " + std::to_string(fields.size()) + " fields; " +
                                     std::to_string(series + 1) +
                                     " are needed: the date and one price per series");
    }
    if (!is_iso_date(fields[0])) {
      return refuse(line_number, quoted(fields[0]) + " is not a date written YYYY-MM-DD");
    }
    // Dates of one form compare as their texts do.
    if (!dates.empty() && !(dates.back() < fields[0])) {
      return refuse(line_number, std::string{fields[0]} + " does not come after " + dates.back() +
                                     "; dates must increase, oldest first");
    }
    dates.emplace_back(fields[0]);
    for (std::size_t s = 1; s <= series; ++s) {
      std::optional<double> const price = read_price(fields[s]);
      if (!price) {
        return refuse(line_number, "price " + std::to_string(s) + " (" + shown(names[s - 1]) +
                                       "): " + quoted(fields[s]) +
                                       " is not a positive decimal number such as 123.45");
      }
      by_day.push_back(*price);
    }
  }
  std::size_t const days = dates.size();
  table price_table(series, days);
  for (std::size_t d = 0; d < days; ++d) {
    for (std::size_t s = 0; s < series; ++s) price_table[s][d] = by_day[d * series + s];
  }
  return {history{std::move(names), std::move(dates), std::move(price_table)}, {}};
}

}  // namespace price_correlation
