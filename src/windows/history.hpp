// SPDX-License-Identifier: MIT
// Reading history.txt: a header of `date` and the series' names, then one line per date
// holding the date and one price per series, all tab-separated, oldest first.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/memory_pages.hpp"
#include "windows/worker_threads.hpp"

namespace price_correlation {

/// The whole history: the series' names, the dates (YYYY-MM-DD, strictly increasing)
/// and the prices day by day, as the lines hold them: date d's price of series s at
/// d × names.size() + s.
struct history {
  std::vector<std::string> names;
  std::vector<std::string> dates;
  std::unique_ptr<double[], free_unset> prices;

  [[nodiscard]] std::span<const double> prices_by_day() const noexcept {
    return {prices.get(), dates.size() * names.size()};
  }
};

/// Work on the history's days by the threads that read them, while the days are still in
/// their caches; either may be empty, and calls may come for a text that a later line
/// then refuses. Neither is called where some line is sure to be refused.
struct history_work {
  /// Once the lines are counted, before any is read, on one thread: the count of dates
  /// and series that the history has if its text is accepted.
  std::function<void(std::size_t dates, std::size_t series)> sized;
  /// With consecutive days first_day to end_day − 1 once they are read, their dates and
  /// prices in place, on the thread that read the last of them. Each pair of consecutive
  /// days comes in one call, and calls may run at once.
  std::function<void(const history&, std::size_t first_day, std::size_t end_day)> days_read;
};

/// The history, or the one line that says why the text is none.
struct history_reading {
  std::optional<history> found;
  std::string problem;  // "FILE: line N: ...", empty when found
};

/// Reads a history from its text; `file_name` only names it in the problem. A price must
/// be a positive finite decimal number as the tool reads one; lines may end in LF or CR LF.
/// A text of some tens of KiB or more is read in parts by the caller and the pool's
/// threads, then `work` is done on them; the history and the problem are the same
/// however many threads there are.
[[nodiscard]] history_reading read_history(std::string_view text, std::string_view file_name,
                                           worker_threads& pool,
                                           const history_work& work = history_work{});

/// Whether `text` is a calendar date written YYYY-MM-DD (Gregorian, years 0001 to 9999).
[[nodiscard]] bool is_iso_date(std::string_view text) noexcept;

}  // namespace price_correlation
