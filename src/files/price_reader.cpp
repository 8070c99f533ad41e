// The price file reader: a one-pass scanner that matches each number's text and
// converts it as it goes, through a bounded window of the file.
#include "files/price_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <system_error>

namespace price_correlation {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// How much of an offending token a diagnosis quotes.
constexpr std::size_t quoted_bytes = 32;

// Every power of ten up to 10^22 is exact as a double, so a decimal mantissa below
// 2^53 times or divided by one of them is one correctly rounded operation.
constexpr std::array<double, 23> exact_powers_of_ten{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t exact_mantissa_limit = std::uint64_t{1} << 53;
constexpr int mantissa_digit_limit = 19;  // so that the mantissa never overflows 64 bits
constexpr std::int64_t exponent_limit = 1'000'000'000;  // saturates absurd exponents

constexpr bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// Number k of the file is the price of series k mod 20 on day k div 20; the table
// holds one series per row.
constexpr std::size_t cell_of(std::size_t k) noexcept {
  return (k % series_count) * price_count + k / series_count;
}

// Digits are taken eight at a time as one 64-bit word, on machines that store words
// with their first byte lowest.
constexpr bool word_at_a_time = std::endian::native == std::endian::little;
constexpr std::size_t word_bytes = 8;

constexpr std::uint64_t every_byte(std::uint64_t byte) noexcept {
  return byte * 0x0101010101010101ULL;
}

std::uint64_t load_word(char const* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// How many of the word's bytes, first byte first, are decimal digits. A byte below '0'
// borrows and one above '9' carries, setting its top bit; borrows and carries only
// reach later bytes, so the first flagged byte is the first non-digit.
int leading_digits(std::uint64_t word) noexcept {
  std::uint64_t const flags =
      ((word - every_byte('0')) | (word + every_byte(0x46))) & every_byte(0x80);
  return flags == 0 ? 8 : std::countr_zero(flags) / 8;
}

// The value of the first `count` (1 to 8) bytes of the word, all digits.
std::uint64_t digits_value(std::uint64_t word, int count) noexcept {
  // Moved to the top of the word, the digits leave zeros before them: leading zeros.
  std::uint64_t v = (word - every_byte('0')) << (8 * (8 - count));
  v = v * 10 + (v >> 8);  // pairs of digits
  v = ((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)) +
       ((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))) >>
      32;
  return v;
}

constexpr std::array<std::uint64_t, 9> integer_powers_of_ten{
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

// Appends the run of digits at p to the mantissa and returns its end. More than 19
// digits wrap the mantissa; callers count the digits and do not use it then. Needs
// word_bytes readable bytes at and after the end of the run.
[[gnu::always_inline]] inline char const* take_digits(char const* p,
                                                      std::uint64_t& mantissa) noexcept {
  if constexpr (word_at_a_time) {
    for (;;) {
      std::uint64_t const word = load_word(p);
      int const count = leading_digits(word);
      if (count == 0) return p;
      mantissa = mantissa * integer_powers_of_ten[static_cast<std::size_t>(count)] +
                 digits_value(word, count);
      p += count;
      if (count < 8) return p;
    }
  } else {
    while (is_digit(*p)) mantissa = mantissa * 10 + static_cast<unsigned char>(*p++ - '0');
    return p;
  }
}

// The C locale's white space: space, and tab, line feed, vertical tab, form feed and
// carriage return, which are 9 to 13.
constexpr bool is_space(int c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

// What the scanner matched of one number: its sign, up to 19 significant digits as an
// integer, and the power of ten that scales them.
struct decimal {
  bool negative = false;
  std::uint64_t mantissa = 0;
  int digits = 0;          // significant digits held in mantissa
  bool truncated = false;  // a non-zero digit beyond the nineteenth was dropped
  std::int64_t exponent = 0;
};

// Reads the number at p if it has the form of almost every price: digits with an
// optional fraction, no exponent, at most 19 digits and a mantissa exact in a double,
// so that one division rounds it correctly. Returns its end, or nullptr to leave the
// number to the careful path, as also when it reaches `end`, where the window ends
// and the number may go on.
[[gnu::always_inline]] inline char const* read_plain_number(char const* p, char const* end,
                                                            double& value) noexcept {
  bool const negative = *p == '-';
  if (negative || *p == '+') ++p;
  if constexpr (word_at_a_time) {
    // The usual price, such as "123.4567": at most eight digits around a point, joined
    // into one word and converted at once.
    std::uint64_t const integer_word = load_word(p);
    int const integer_digits = leading_digits(integer_word);
    if (integer_digits < 8 && p[integer_digits] == '.') {
      char const* const fraction = p + integer_digits + 1;
      std::uint64_t const fraction_word = load_word(fraction);
      int const fraction_digits = leading_digits(fraction_word);
      int const digits = integer_digits + fraction_digits;
      char const* const after = fraction + fraction_digits;
      // Eight digits fill the word and may go on beyond it.
      if (digits != 0 && digits <= 8 && fraction_digits < 8 && after != end &&
          (*after | 0x20) != 'e') {
        std::uint64_t const integer_bytes =
            integer_word & ((std::uint64_t{1} << (8 * integer_digits)) - 1);
        std::uint64_t const joined = integer_bytes | fraction_word << (8 * integer_digits);
        double const magnitude = static_cast<double>(digits_value(joined, digits)) /
                                 exact_powers_of_ten[static_cast<std::size_t>(fraction_digits)];
        value = negative ? -magnitude : magnitude;
        return after;
      }
    }
  }
  std::uint64_t mantissa = 0;
  char const* const integer = p;
  p = take_digits(p, mantissa);
  auto digits = static_cast<std::size_t>(p - integer);
  std::size_t fraction_digits = 0;
  if (*p == '.') {
    char const* const fraction = ++p;
    p = take_digits(p, mantissa);
    fraction_digits = static_cast<std::size_t>(p - fraction);
    digits += fraction_digits;
  }
  if (digits == 0 || digits > mantissa_digit_limit || p == end || *p == 'e' || *p == 'E' ||
      mantissa > exact_mantissa_limit) {
    return nullptr;
  }
  double const magnitude = static_cast<double>(mantissa) / exact_powers_of_ten[fraction_digits];
  value = negative ? -magnitude : magnitude;
  return p;
}

enum class conversion { ok, out_of_range };

// Converts the matched number, correctly rounded. `text` is the whole number as it
// stands, sign included.
conversion convert(const decimal& number, std::string_view text, double& value) noexcept {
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

  // The first byte at or after p that is not white space, counting the lines passed;
  // the sentinel stops it at the end of the window.
  char const* skip_blanks(char const* p, std::uint64_t& line,
                          std::uint64_t& line_offset) const noexcept {
    for (char c = *p; is_space(c); c = *++p) {
      if (c == '\n') {
        ++line;
        line_offset = window_offset_ + static_cast<std::uint64_t>(p - window_.get()) + 1;
      }
    }
    return p;
  }

  // Moves pos_ to the next token, reading on as needed; false at the end of the input.
  bool skip_space();

  // Reads numbers from pos_ on as long as each has the form of almost every price
  // (see read_plain_number) and lies wholly in the window.
  void read_plain_numbers(table& price_table) noexcept;

  // Matches the number at pos_; returns its length, or 0 if no number starts there
  // or the text after its 'e' is no exponent.
  std::size_t match_number(decimal& number);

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
  std::uint64_t line_ = 1;
  std::uint64_t line_offset_ = 0;  // offset in the file of the current line's first byte
  bool exhausted_ = false;
  std::size_t numbers_read_ = 0;
  std::optional<read_problem> problem_;
};

template <class Source>
std::size_t price_scanner<Source>::fill(std::size_t wanted) {
  if (end_ - pos_ >= wanted) return end_ - pos_;
  if (pos_ != 0) {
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
    pos_ = static_cast<std::size_t>(skip_blanks(window_.get() + pos_, line_, line_offset_) -
                                    window_.get());
    if (pos_ != end_) return true;
    if (fill(1) == 0) return false;
  }
}

template <class Source>
std::size_t price_scanner<Source>::match_number(decimal& number) {
  std::size_t at = 0;
  int c = peek(at);
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    c = peek(++at);
  }
  bool any_digit = false;
  auto const take_digit = [&](bool fraction) {
    any_digit = true;
    auto const digit = static_cast<std::uint64_t>(c - '0');
    if (number.mantissa == 0 && digit == 0) {
      // Leading zeros carry no digit, only the place of the fraction's next digit.
      if (fraction) --number.exponent;
    } else if (number.digits < mantissa_digit_limit) {
      number.mantissa = number.mantissa * 10 + digit;
      ++number.digits;
      if (fraction) --number.exponent;
    } else {
      number.truncated = number.truncated || digit != 0;
      if (!fraction) ++number.exponent;
    }
  };
  while (is_digit(c)) {
    take_digit(false);
    c = peek(++at);
  }
  if (c == '.') {
    c = peek(++at);
    while (is_digit(c)) {
      take_digit(true);
      c = peek(++at);
    }
  }
  if (!any_digit) return 0;
  if (c == 'e' || c == 'E') {
    c = peek(++at);
    bool const negative_exponent = c == '-';
    if (c == '+' || c == '-') c = peek(++at);
    // A number that has filled the window is too long, whatever its exponent would be.
    if (!is_digit(c)) return at >= longest_number ? at : 0;
    std::int64_t exponent = 0;
    while (is_digit(c)) {
      exponent = std::min(exponent * 10 + (c - '0'), exponent_limit);
      c = peek(++at);
    }
    number.exponent += negative_exponent ? -exponent : exponent;
  }
  return at;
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
    while (length < available && !is_space(window_[pos_ + length])) ++length;
  }
  bool const cut = length > quoted_bytes;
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
  std::uint64_t line = line_;
  std::uint64_t line_offset = line_offset_;
  std::size_t read = numbers_read_;
  double* const cells = price_table.values().data();
  std::size_t cell = cell_of(read);
  while (read < prices_needed) {
    p = skip_blanks(p, line, line_offset);
    double value;
    char const* const after = read_plain_number(p, end, value);
    if (after == nullptr) break;
    cells[cell] = value;
    // The next series on the same day, or the first series on the next day.
    cell += price_count;
    if (cell >= prices_needed) cell -= prices_needed - 1;
    ++read;
    p = after;
  }
  pos_ = static_cast<std::size_t>(p - window);
  line_ = line;
  line_offset_ = line_offset;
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
    decimal number;
    std::size_t const length = match_number(number);
    if (length >= longest_number) {
      stop(read_problem::kind::too_long, longest_number);
      break;
    }
    if (length == 0) {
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
    if (convert(number, {window_.get() + pos_, length}, value) != conversion::ok) {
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
