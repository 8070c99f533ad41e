// SPDX-License-Identifier: MIT
// The history reader: the lines in parts on a few threads, each field checked where it
// stands and stored in its place.
#include "windows/history.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "files/decimal_number.hpp"
#include "tables/memory_pages.hpp"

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
  // The usual price, such as "123.4567", of eight bytes or fewer: read at once as the
  // tool's reader reads it, from a copy ending in a tab; the same value as below.
  if (field.size() <= word_bytes) {
    char copy[2 * word_bytes + 2] = {};
    std::memcpy(copy, field.data(), field.size());
    copy[field.size()] = '\t';
    double value = 0.0;
    if (read_usual_number(copy, value) == copy + field.size() + 1) {
      if (value > 0.0) return value;
      return std::nullopt;
    }
  }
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

// A part of the history's lines of prices, from a line's start to another's.
struct text_part {
  std::size_t begin = 0;  // where in the text
  std::size_t end = 0;
  std::size_t lines = 0;
  std::size_t first_day = 0;  // the day of its first line: the file's line first_day + 2
  std::string problem;        // its first refusal, "FILE: line N: ...", or empty
};

// The date field of the line that ends just before `begin`, a line start after the header.
std::string_view date_before(std::string_view text, std::size_t begin) noexcept {
  std::size_t const line_end = begin - 1;
  std::size_t const start = text.rfind('\n', line_end - 1) + 1;
  std::string_view line = text.substr(start, line_end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.substr(0, line.find('\t'));
}

// Where the field that starts at `field` ends: at its tab, or at the line's end.
char const* field_end(char const* field, char const* line_end) noexcept {
  auto const* const tab = static_cast<char const*>(
      std::memchr(field, '\t', static_cast<std::size_t>(line_end - field)));
  return tab == nullptr ? line_end : tab;
}

// Reads the part's lines and checks each in the order a refusal is chosen for one line:
// its count of fields, its date's form, its date against the line before's, then its
// prices in order; the dates and prices go to their days where `stores`. The part stops
// at its first refusal. Each line is gone through once: a usual price is read where it
// stands, its end found by reading it, and only other fields are looked at twice.
void read_lines(std::string_view text, text_part& piece, history& whole, bool stores,
                const std::string& where) {
  std::size_t const series = whole.names.size();
  auto const refuse = [&](std::size_t line, const std::string& what) {
    piece.problem = where + ": line " + std::to_string(line) + ": " + what;
  };
  // Where nothing is stored, the prices of a line go to a row of their own.
  std::vector<double> spare(stores ? 0 : series);
  char const* const text_end = text.data() + text.size();
  // Dates of one form compare as their texts do. The date before the part's first line
  // is taken from the text: where that line is refused, an earlier part says so first.
  bool has_previous = piece.first_day > 0;
  std::string_view previous = has_previous ? date_before(text, piece.begin) : std::string_view{};
  std::size_t at = piece.begin;
  for (std::size_t day = piece.first_day; day < piece.first_day + piece.lines; ++day) {
    std::size_t const line_number = day + 2;
    std::string_view const line = next_line(text, at);
    char const* const line_end = line.data() + line.size();
    char const* const date_end = field_end(line.data(), line_end);
    std::string_view const date{line.data(), static_cast<std::size_t>(date_end - line.data())};
    double* const prices = stores ? whole.prices.get() + day * series : spare.data();
    // Every field after the date: the prices read into their row while there is room for
    // them, the first that is none kept for its message, the fields counted.
    std::size_t fields = 1;
    std::size_t refused = 0;  // the first price that is none, from 1; 0 where none is
    std::string_view refused_field;
    for (char const* field = date_end; field != line_end;) {
      ++field;  // past the tab
      ++fields;
      std::size_t const s = fields - 1;
      char const* end = nullptr;
      if (s <= series) {
        // The usual price where the bytes it may read lie inside the text, ending at the
        // field's end: its tab, or the line end's byte.
        double value = 0.0;
        if (static_cast<std::size_t>(text_end - field) > word_bytes) {
          char const* const next = read_usual_number(field, value);
          if (next != nullptr && (next[-1] == '\t' || next - 1 == line_end) && value > 0.0) {
            end = next - 1;
            prices[s - 1] = value;
          }
        }
        if (end == nullptr) {
          end = field_end(field, line_end);
          std::string_view const whole_field{field, static_cast<std::size_t>(end - field)};
          std::optional<double> const price = read_price(whole_field);
          if (price) {
            prices[s - 1] = *price;
          } else if (refused == 0) {
            refused = s;
            refused_field = whole_field;
          }
        }
      } else {
        end = field_end(field, line_end);
      }
      field = end;
    }
    if (fields != series + 1) {
      return refuse(line_number, "holds " + std::to_string(fields) + " fields; " +
                                     std::to_string(series + 1) +
                                     " are needed: the date and one price per series");
    }
    if (!is_iso_date(date)) {
      return refuse(line_number, quoted(date) + " is not a date written YYYY-MM-DD");
    }
    if (has_previous && !(previous < date)) {
      return refuse(line_number, std::string{date} + " does not come after " +
                                     std::string{previous} + "; dates must increase, oldest first");
    }
    if (refused != 0) {
      return refuse(line_number, "price " + std::to_string(refused) + " (" +
                                     shown(whole.names[refused - 1]) +
                                     "): " + quoted(refused_field) +
                                     " is not a positive decimal number such as 123.45");
    }
    previous = date;
    has_previous = true;
    if (stores) whole.dates[day] = date;
  }
}

// How many line ends the text holds: a search for each (memchr, which takes many bytes
// a step), where counting byte by byte would cost a tenth of the read.
std::size_t line_ends(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    ++count;
  }
  return count;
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

history_reading read_history(std::string_view text, std::string_view file_name,
                             worker_threads& pool, const history_work& work) {
  std::string const where{file_name};
  auto const refusal = [&where](const std::string& what) {
    return history_reading{std::nullopt, where + ": line 1: " + what};
  };
  std::size_t at = 0;
  if (text.empty()) return {std::nullopt, where + ": is empty; it needs a header line"};
  std::vector<std::string_view> header;
  split_fields(next_line(text, at), header);
  if (header[0] != "date") {
    return refusal("the header must start with \"date\" and a tab, then the series' names");
  }
  std::size_t const series = header.size() - 1;
  if (series < 2) {
    return refusal("names " + std::to_string(series) + " series; 2 or more are needed");
  }
  history whole;
  whole.names.reserve(series);
  for (std::size_t s = 1; s <= series; ++s) {
    if (header[s].empty()) {
      return refusal("the name of series " + std::to_string(s) + " is empty");
    }
    whole.names.emplace_back(header[s]);
  }

  // The lines of prices in parts of the text, each from a line's start, which the threads
  // take one by one: more parts than threads, so that threads that start late take fewer;
  // below some tens of KiB a part is not worth handing over.
  constexpr std::size_t smallest_part = 32 * 1024;
  std::size_t const body = text.size() - at;
  std::size_t const most_parts = pool.count() == 0 ? 1 : std::size_t{4} * (pool.count() + 1);
  std::size_t const parts = std::clamp<std::size_t>(body / smallest_part, 1, most_parts);
  std::vector<text_part> pieces;
  pieces.reserve(parts);
  for (std::size_t k = 0; k < parts; ++k) {
    std::size_t begin = at;
    if (k > 0) {
      // The first line that starts at or after the part's share of the bytes.
      std::size_t const share = at + body / parts * k + body % parts * k / parts;
      std::size_t const end_of_line = text.find('\n', share - 1);
      begin = end_of_line == std::string_view::npos ? text.size() : end_of_line + 1;
      // A line longer than a part's share: the part starts with the next.
      if (begin == pieces.back().begin || begin == text.size()) continue;
    }
    text_part& piece = pieces.emplace_back();
    piece.begin = begin;
    piece.end = text.size();
    if (k > 0) pieces[pieces.size() - 2].end = begin;
  }
  std::size_t days = 0;
  for (text_part& piece : pieces) {
    piece.first_day = days;
    piece.lines = line_ends(text.substr(piece.begin, piece.end - piece.begin));
    days += piece.lines;
  }
  if (text.size() > at && text.back() != '\n') {
    ++pieces.back().lines;
    ++days;
  }

  // A line that holds its date and prices takes 10 + 2 · series bytes or more: where the
  // lines cannot all do so, some line is refused, and the parts only look for it rather
  // than make room for lines that cannot all be there.
  bool const stores = days <= body / (10 + 2 * series);
  if (stores) {
    whole.dates.resize(days);
    // Left unset (the thread that reads a day writes its prices), its pages had at once.
    whole.prices = unset_room<double>(days * series);
    if (work.sized) work.sized(days, series);
  }
  // The days on either side of a border between two parts, once both parts are read.
  std::vector<std::atomic<unsigned>> borders_read(pieces.size());
  std::atomic<std::size_t> next_part{0};
  std::atomic<std::size_t> first_refused{pieces.size()};
  auto const worker = [&] {
    for (;;) {
      std::size_t const k = next_part.fetch_add(1);
      // Parts after a refused one need not be read: the earlier refusal is the one said.
      if (k >= pieces.size() || k > first_refused.load()) return;
      text_part& piece = pieces[k];
      read_lines(text, piece, whole, stores, where);
      if (!piece.problem.empty()) {
        std::size_t earlier = first_refused.load();
        while (k < earlier && !first_refused.compare_exchange_weak(earlier, k)) {
        }
        continue;
      }
      if (!stores || !work.days_read) continue;
      std::size_t const end_day = piece.first_day + piece.lines;
      work.days_read(whole, piece.first_day, end_day);
      if (k > 0 && borders_read[k - 1].fetch_add(1) == 1) {
        work.days_read(whole, piece.first_day - 1, piece.first_day + 1);
      }
      if (k + 1 < pieces.size() && borders_read[k].fetch_add(1) == 1) {
        work.days_read(whole, end_day - 1, end_day + 1);
      }
    }
  };
  pool.run(worker, worker);
  // The first refusal in the file's order: that of the earliest part that has one.
  for (text_part const& piece : pieces) {
    if (!piece.problem.empty()) return {std::nullopt, piece.problem};
  }
  return {std::move(whole), {}};
}

}  // namespace price_correlation
