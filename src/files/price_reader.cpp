// SPDX-License-Identifier: MIT
// The price file reader: a one-pass scanner over a bounded window of the file that
// hands each number's text to decimal_number.hpp, stores the prices day by day, and
// places and words every problem.
#include "files/price_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <system_error>

#include "files/decimal_number.hpp"

namespace price_correlation {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// How much of an offending token a diagnosis quotes.
constexpr std::size_t quoted_bytes = 32;

// Number k of the file is the price of series k mod 20 on day k div 20; the table
// holds one series per row.
constexpr std::size_t cell_of(std::size_t k) noexcept {
  return (k % series_count) * price_count + k / series_count;
}

using decimal_detail::is_space;

// Text held in memory, handed out in pieces no larger than a file read could give.
class memory_source {
 public:
  memory_source(std::string_view text, std::size_t chunk)
      : text_{text}, chunk_{std::max<std::size_t>(chunk, 1)} {}

  std::size_t read(std::span<char> into) noexcept {
    std::size_t const count = std::min({into.size(), chunk_, text_.size()});
    if (count != 0) std::memcpy(into.data(), text_.data(), count);
    text_.remove_prefix(count);
    return count;
  }
  [[nodiscard]] int error() const noexcept { return 0; }

 private:
  std::string_view text_;
  std::size_t chunk_;
};

template <class Source>
class price_scanner {
 public:
  explicit price_scanner(Source& source)
      : source_{source},
        window_{std::make_unique_for_overwrite<char[]>(longest_number + word_bytes)} {
    mark_end();
  }

  price_reading read();

 private:
  static constexpr int end_of_input = -1;
  // Stands after the last byte in the window, so that scanning stops there without
  // checking the end at every byte; a NUL in the text itself is told apart by place.
  static constexpr char sentinel = '\0';

  // Puts the sentinel after the last byte, and zeros after it for reading a word there.
  void mark_end() noexcept { std::memset(window_.get() + end_, sentinel, word_bytes); }

  // Keeps the bytes from pos_ on and makes at least `wanted` of them available, unless
  // the input ends or the window is full first. Returns how many are available.
  std::size_t fill(std::size_t wanted);

  // The byte `at` places after pos_, or end_of_input.
  int peek(std::size_t at) {
    if (pos_ + at < end_ || fill(at + 1) > at) {
      return static_cast<unsigned char>(window_[pos_ + at]);
    }
    return end_of_input;
  }

  // The first byte at or after p that is not white space; the sentinel stops it at the
  // end of the window.
  static char const* skip_blanks(char const* p) noexcept {
    while (is_space(static_cast<unsigned char>(*p))) ++p;
    return p;
  }

  // Counts the lines that end before window_[to]. Only a problem needs its line, so the
  // lines are counted when one does, or when the window lets go of bytes, not per number.
  void count_lines(std::size_t to) noexcept;

  // Moves pos_ to the next token, reading on as needed; false at the end of the input.
  bool skip_space();

  // Reads numbers from pos_ on as long as each has the form of almost every price
  // (see read_plain_number) and lies wholly in the window. Out of line, so that the hot
  // loop has the registers to itself.
  [[gnu::noinline]] void read_plain_numbers(table& price_table) noexcept;

  // Stops reading at the token at pos_ (or at the end of input, if there is none).
  void stop(read_problem::kind what, std::size_t quote_length);
  void stop_without_place(read_problem::kind what);

  void store(table& price_table, double value) noexcept {
    price_table.values()[cell_of(numbers_read_)] = value;
    ++numbers_read_;
  }

  Source& source_;
  std::unique_ptr<char[]> window_;
  std::size_t pos_ = 0;              // next unread byte of the window
  std::size_t end_ = 0;              // end of the bytes in the window
  std::uint64_t window_offset_ = 0;  // offset in the file of window_[0]
  std::uint64_t line_ = 1;           // of window_[lines_counted_]
  std::uint64_t line_offset_ = 0;    // offset in the file of that line's first byte
  std::size_t lines_counted_ = 0;    // bytes of the window whose line ends are counted
  bool exhausted_ = false;
  std::size_t numbers_read_ = 0;
  std::optional<read_problem> problem_;
};

template <class Source>
void price_scanner<Source>::count_lines(std::size_t to) noexcept {
  char const* const window = window_.get();
  while (lines_counted_ < to) {
    void const* const line_end = std::memchr(window + lines_counted_, '\n', to - lines_counted_);
    if (line_end == nullptr) {
      lines_counted_ = to;
      break;
    }
    lines_counted_ = static_cast<std::size_t>(static_cast<char const*>(line_end) - window) + 1;
    ++line_;
    line_offset_ = window_offset_ + lines_counted_;
  }
}

template <class Source>
std::size_t price_scanner<Source>::fill(std::size_t wanted) {
  if (end_ - pos_ >= wanted) return end_ - pos_;
  if (pos_ != 0) {
    count_lines(pos_);
    lines_counted_ = 0;
    std::memmove(window_.get(), window_.get() + pos_, end_ - pos_);
    window_offset_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < wanted && end_ < longest_number && !exhausted_) {
    std::size_t const count = source_.read({window_.get() + end_, longest_number - end_});
    if (count == 0) exhausted_ = true;
    end_ += count;
  }
  mark_end();
  return end_;
}

template <class Source>
bool price_scanner<Source>::skip_space() {
  for (;;) {
    pos_ = static_cast<std::size_t>(skip_blanks(window_.get() + pos_) - window_.get());
    if (pos_ != end_) return true;
    if (fill(1) == 0) return false;
  }
}

template <class Source>
void price_scanner<Source>::stop(read_problem::kind what, std::size_t quote_length) {
  // A failed read can cut a token short; the system's failure is the one to report.
  if (source_.error() != 0) return stop_without_place(read_problem::kind::system_error);
  std::size_t const available = fill(quoted_bytes + 1);
  std::size_t length = 0;
  if (quote_length != 0) {
    length = std::min(quote_length, available);
  } else {
    while (length < available && !is_space(static_cast<unsigned char>(window_[pos_ + length])))
      ++length;
  }
  bool const cut = length > quoted_bytes;
  count_lines(pos_);
  problem_ = read_problem{
      .what = what,
      .numbers_read = numbers_read_,
      .line = line_,
      .column = window_offset_ + pos_ - line_offset_ + 1,
      .text = std::string(window_.get() + pos_, std::min(length, quoted_bytes)),
      .text_is_cut = cut,
      .system_error = 0,
  };
}

template <class Source>
void price_scanner<Source>::stop_without_place(read_problem::kind what) {
  problem_ = read_problem{
      .what = what,
      .numbers_read = numbers_read_,
      .line = 0,
      .column = 0,
      .text = {},
      .text_is_cut = false,
      .system_error = source_.error(),
  };
}

template <class Source>
void price_scanner<Source>::read_plain_numbers(table& price_table) noexcept {
  // The hot loop of the reader: state in locals, written back once at the end.
  char const* const window = window_.get();
  char const* const end = window + end_;
  char const* p = window + pos_;
  std::size_t read = numbers_read_;
  double* const cells = price_table.values().data();
  // Day by day, and within a day series by series, each a row of the table apart.
  while (read < prices_needed) {
    std::size_t const day = read / series_count;
    double* cell = cells + cell_of(read);
    double* const day_end = cells + prices_needed + day;
    for (; cell != day_end; cell += price_count) {
      // The usual number takes the one white space byte after it too; more white space,
      // and every other form, take the longer way.
      char const* after = read_usual_number(p, *cell);
      if (after == nullptr) {
        p = skip_blanks(p);
        after = read_usual_number(p, *cell);
        if (after == nullptr) after = read_plain_number(p, end, *cell);
        if (after == nullptr) break;
      }
      p = after;
    }
    read = static_cast<std::size_t>(cell - (cells + day)) / price_count + day * series_count;
    if (cell != day_end) break;
  }
  pos_ = static_cast<std::size_t>(p - window);
  numbers_read_ = read;
}

template <class Source>
price_reading price_scanner<Source>::read() {
  table price_table(series_count, price_count);
  while (numbers_read_ < prices_needed) {
    read_plain_numbers(price_table);
    if (numbers_read_ == prices_needed) break;
    // Whatever the plain path left: the end of the window, the end of the file, a
    // number of another form, or no number at all.
    if (!skip_space()) {
      stop_without_place(source_.error() != 0 ? read_problem::kind::system_error
                                              : read_problem::kind::too_few);
      break;
    }
    auto const [length, is_number, number] =
        match_number([this](std::size_t at) { return peek(at); });
    // A number that has filled the window is too long, whatever its exponent would be.
    if (length >= longest_number) {
      stop(read_problem::kind::too_long, longest_number);
      break;
    }
    if (!is_number) {
      stop(read_problem::kind::not_a_number, 0);
      break;
    }
    // A read that failed after the number's last byte leaves the number whole; only
    // one ending where the bytes ran out may have been cut short.
    if (source_.error() != 0 && pos_ + length == end_) {
      stop_without_place(read_problem::kind::system_error);
      break;
    }
    double value = 0.0;
    if (convert_number(number, {window_.get() + pos_, length}, value) != conversion::ok) {
      stop(read_problem::kind::out_of_range, length);
      break;
    }
    store(price_table, value);
    pos_ += length;
  }
  // A read that failed once the last price was in hand is still a failed read: the
  // prices are used as read, and the failure is reported.
  if (!problem_ && source_.error() != 0) stop_without_place(read_problem::kind::system_error);
  // Prices that could not be read must not look like prices.
  for (std::size_t k = numbers_read_; k < prices_needed; ++k)
    price_table.values()[cell_of(k)] = nan;
  return {std::move(price_table), std::move(problem_)};
}

// Bytes shown as they are in a quoted token; every other byte is escaped.
void append_escaped(std::string& out, std::string_view text) {
  constexpr std::string_view hex_digits = "0123456789abcdef";
  for (char const c : text) {
    auto const byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += hex_digits[byte >> 4U];
      out += hex_digits[byte & 0xfU];
    }
  }
}

std::string which_price(std::size_t number) {
  return "(price of series " + std::to_string(number % series_count + 1) + " on day " +
         std::to_string(number / series_count + 1) + ")";
}

}  // namespace

price_reading read_price_table(input_file& input) {
  return price_scanner<input_file>{input}.read();
}

price_reading read_price_table(std::string_view text, std::size_t chunk) {
  memory_source source{text, chunk};
  return price_scanner<memory_source>{source}.read();
}

std::string describe(const read_problem& problem, std::string_view file_name) {
  std::string out{file_name};
  if (problem.line != 0) {
    out += ':' + std::to_string(problem.line) + ':' + std::to_string(problem.column);
  }
  out += ": ";
  auto const quote = [&] {
    out += '\'';
    append_escaped(out, problem.text);
    if (problem.text_is_cut) out += "...";
    out += '\'';
  };
  switch (problem.what) {
    case read_problem::kind::system_error:
      out += std::generic_category().message(problem.system_error);
      break;
    case read_problem::kind::too_few:
      out += "holds " + std::to_string(problem.numbers_read) +
             (problem.numbers_read == 1 ? " number; " : " numbers; ") +
             std::to_string(prices_needed) + " are needed (" + std::to_string(price_count) +
             " days of " + std::to_string(series_count) + " prices)";
      break;
    case read_problem::kind::not_a_number:
      quote();
      out += " is not a number " + which_price(problem.numbers_read);
      break;
    case read_problem::kind::out_of_range:
      quote();
      out += " is beyond the range of a double " + which_price(problem.numbers_read);
      break;
    case read_problem::kind::too_long:
      quote();
      out += " is too long to read as a number: " + std::to_string(longest_number) +
             " characters or more " + which_price(problem.numbers_read);
      break;
  }
  return out;
}

}  // namespace price_correlation
