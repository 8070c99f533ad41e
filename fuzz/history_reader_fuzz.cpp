// SPDX-License-Identifier: MIT
// Fuzz target for the history reader: on any bytes, the history or the refusal read on one
// thread must be that read in parts on several, and equal a plain second reading of the
// file's lines, dates and prices.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/decimal_number.hpp"
#include "windows/history.hpp"
#include "windows/worker_threads.hpp"

namespace {

using namespace price_correlation;

constexpr std::string_view file_name = "history.txt";

// The pieces of `text` between separators; a text without one is one piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// File text as a message shows it: a C0 or C1 control or DEL as \xNN, a bidi control
// (U+202A to U+202E, U+2066 to U+2069, in UTF-8) as \uNNNN, every other byte as it is.
std::string shown(std::string_view text) {
  std::string out;
  char escape[8];
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto const byte_at = [&](std::size_t k) {
      return at + k < text.size() ? static_cast<unsigned>(static_cast<unsigned char>(text[at + k]))
                                  : 0U;
    };
    unsigned const c = byte_at(0);
    if (c < 0x20 || c == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
    } else if (c == 0xc2 && byte_at(1) >= 0x80 && byte_at(1) <= 0x9f) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte_at(1));
      at += 1;
    } else if (c == 0xe2 && ((byte_at(1) == 0x80 && byte_at(2) >= 0xaa && byte_at(2) <= 0xae) ||
                             (byte_at(1) == 0x81 && byte_at(2) >= 0xa6 && byte_at(2) <= 0xa9))) {
      unsigned const code = 0x2000U | (byte_at(1) & 0x3fU) << 6U | (byte_at(2) & 0x3fU);
      std::snprintf(escape, sizeof escape, "\\u%04x", code);
      at += 2;
    } else {
      out += static_cast<char>(c);
      continue;
    }
    out += escape;
  }
  return out;
}

// A field in a message: its first 40 bytes shown, and "..." where it goes on.
std::string quoted(std::string_view field) {
  return "\"" + shown(field.substr(0, 40)) + (field.size() > 40 ? "..." : "") + "\"";
}

// A calendar date written YYYY-MM-DD, years 0001 to 9999, by the standard library's calendar.
std::optional<std::chrono::sys_days> date_of(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto const number = [text](std::size_t start, std::size_t length) {
    int value = 0;
    for (char const c : text.substr(start, length)) {
      if (c < '0' || c > '9') return -1;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  int const year = number(0, 4);
  int const month = number(5, 2);
  int const day = number(8, 2);
  if (year < 1 || month < 0 || day < 0) return std::nullopt;
  std::chrono::year_month_day const date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date};
}

// A price by the tool's general path alone: the whole field one number, positive and finite.
std::optional<double> price_of(std::string_view field) {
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

struct reference_reading {
  std::vector<std::string> names;
  std::vector<std::string> dates;
  std::vector<double> prices;  // day by day
  std::string problem;         // empty where the history is accepted
};

// The same file read the plain way: the whole text split into lines and each line into
// fields, one line after another, each check in turn.
reference_reading read_reference(std::string_view text) {
  reference_reading got;
  std::string const where{file_name};
  auto const refuse = [&](std::size_t line, const std::string& what) {
    got.problem = where + ": line " + std::to_string(line) + ": " + what;
    return got;
  };
  if (text.empty()) {
    got.problem = where + ": is empty; it needs a header line";
    return got;
  }
  std::vector<std::string_view> lines = split(text, '\n');
  if (text.back() == '\n') lines.pop_back();
  for (std::string_view& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }

  std::vector<std::string_view> const header = split(lines[0], '\t');
  if (header[0] != "date") {
    return refuse(1, "the header must start with \"date\" and a tab, then the series' names");
  }
  std::size_t const series = header.size() - 1;
  if (series < 2) {
    return refuse(1, "names " + std::to_string(series) + " series; 2 or more are needed");
  }
  for (std::size_t s = 1; s <= series; ++s) {
    if (header[s].empty()) {
      return refuse(1, "the name of series " + std::to_string(s) + " is empty");
    }
    got.names.emplace_back(header[s]);
  }

  std::optional<std::chrono::sys_days> previous;
  std::string_view previous_text;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::vector<std::string_view> const fields = split(lines[k], '\t');
    if (fields.size() != series + 1) {
      return refuse(k + 1, "holds " + std::to_string(fields.size()) + " fields; " +
                               std::to_string(series + 1) +
                               " are needed: the date and one price per series");
    }
    std::optional<std::chrono::sys_days> const date = date_of(fields[0]);
    if (!date) return refuse(k + 1, quoted(fields[0]) + " is not a date written YYYY-MM-DD");
    if (previous && !(*previous < *date)) {
      return refuse(k + 1, std::string{fields[0]} + " does not come after " +
                               std::string{previous_text} + "; dates must increase, oldest first");
    }
    for (std::size_t s = 1; s <= series; ++s) {
      std::optional<double> const price = price_of(fields[s]);
      if (!price) {
        return refuse(k + 1, "price " + std::to_string(s) + " (" + shown(header[s]) +
                                 "): " + quoted(fields[s]) +
                                 " is not a positive decimal number such as 123.45");
      }
      got.prices.push_back(*price);
    }
    previous = date;
    previous_text = fields[0];
    got.dates.emplace_back(fields[0]);
  }
  return got;
}

[[noreturn]] void differ(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "history reader: %s\n  %s\n  %s\n", what, first.c_str(), second.c_str());
  std::abort();
}

std::string described(const history_reading& reading) {
  if (!reading.found) return "refused: " + reading.problem;
  return "found: " + std::to_string(reading.found->names.size()) + " series, " +
         std::to_string(reading.found->dates.size()) + " dates";
}

// Whether two rows of prices hold the same bits.
bool same_prices(std::span<const double> a, std::span<const double> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k])) {
      std::fprintf(stderr, "history reader: price %zu of the days is %a against %a\n", k, a[k],
                   b[k]);
      return false;
    }
  }
  return true;
}

void check_same(const history_reading& one, const history_reading& other) {
  if (one.found.has_value() != other.found.has_value() || one.problem != other.problem) {
    differ("one thread and several read differently", described(one), described(other));
  }
  if (!one.found) return;
  if (one.found->names != other.found->names || one.found->dates != other.found->dates ||
      !same_prices(one.found->prices_by_day(), other.found->prices_by_day())) {
    differ("one thread and several read different histories", described(one), described(other));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Pools started once: a thread's start would cost more than most inputs' reading.
  static worker_threads alone{0};
  static worker_threads three{3};

  // A room of exactly the text's size, so that any byte read past its end is caught.
  auto const room = std::make_unique<char[]>(size);
  if (size != 0) std::memcpy(room.get(), data, size);
  std::string_view const text{room.get(), size};

  history_reading const one = read_history(text, file_name, alone);
  history_reading const several = read_history(text, file_name, three);
  check_same(one, several);

  // A refusal is one line of text that drives no terminal, whatever bytes it quotes.
  for (char const c : one.problem) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      differ("a refusal holds a control byte", one.problem, std::to_string(c));
    }
  }

  reference_reading const expected = read_reference(text);
  if (one.problem != expected.problem) {
    differ("the reader and the reference refuse differently", described(one),
           expected.problem.empty() ? "accepted" : expected.problem);
  }
  if (!one.found) {
    if (one.problem.empty()) differ("the reader gives neither a history nor a refusal", "", "");
    return 0;
  }
  // Where the text is too short for its lines to hold all their fields, the reader only
  // looks for the refused line and keeps no prices: a history found there has no days, and
  // fails the comparison of dates below.
  if (one.found->names != expected.names || one.found->dates != expected.dates) {
    differ("the reader and the reference find different names or dates", described(one),
           std::to_string(expected.dates.size()) + " dates");
  }
  if (!same_prices(one.found->prices_by_day(), expected.prices)) {
    differ("the reader and the reference read different prices", described(one), "");
  }
  return 0;
}
