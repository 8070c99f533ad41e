// SPDX-License-Identifier: MIT
// Reading the history once, its returns taken once, then each window from its own first
// day: the single window's three files, or windows.tsv line by line in date order.
#include "windows/engine.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "files/matrix_writer.hpp"
#include "files/text_files.hpp"
#include "files/value_text.hpp"
#include "stats/correlation.hpp"
#include "stats/log_returns.hpp"
#include "tables/memory_pages.hpp"
#include "windows/history.hpp"
#include "windows/measures.hpp"
#include "windows/ordered_pool.hpp"
#include "windows/staged_files.hpp"
#include "windows/window_matrices.hpp"
#include "windows/worker_threads.hpp"

namespace price_correlation {
namespace fs = std::filesystem;
namespace {

constexpr char history_name[] = "history.txt";

// The bytes of a whole file.
struct file_bytes {
  std::unique_ptr<char[], free_unset> bytes;
  std::size_t size = 0;
  [[nodiscard]] std::string_view text() const noexcept { return {bytes.get(), size}; }
};

// The whole file, or the line that says why it cannot be had.
std::optional<file_bytes> read_whole(const std::string& path, std::string& problem) {
  input_file file{path.c_str()};
  // Read straight into room for the whole file where its size is known, a byte more to
  // see its end: neither copied from a buffer nor cleared first, so that each page is
  // touched once. Should the file have grown meanwhile, the room doubles.
  std::error_code size_error;
  std::uintmax_t const size = fs::file_size(path, size_error);
  std::size_t room = 1 << 16;
  if (!size_error && size < (std::uintmax_t{1} << 40)) room = static_cast<std::size_t>(size) + 1;
  file_bytes whole{unset_room<char>(room), 0};
  for (;;) {
    std::size_t const count = file.read({whole.bytes.get() + whole.size, room - whole.size});
    if (count == 0) break;
    whole.size += count;
    if (whole.size == room) {
      room *= 2;
      auto larger = unset_room<char>(room);
      std::memcpy(larger.get(), whole.bytes.get(), whole.size);
      whole.bytes = std::move(larger);
    }
  }
  if (file.error() != 0) {
    problem = path + ": cannot be read: " + std::strerror(file.error());
    return std::nullopt;
  }
  return whole;
}

// "WHAT: cannot be written: WHY", built by appending (GCC 12 warns falsely on a chain of +).
std::string cannot_write(const std::string& what, const std::string& why) {
  std::string message = what;
  message += ": cannot be written: ";
  message += why;
  return message;
}

// Writes `text` to the file at `path` in text mode; the line of its failure, or empty.
std::string write_text(const fs::path& path, const std::string& text, const std::string& shown) {
  std::string const name = path.string();
  output_file file{name.c_str()};
  file.write(text);
  int const error = file.close();
  if (error != 0) return cannot_write(shown, std::strerror(error));
  return {};
}

// A value as '%.6g' writes it.
void append_value(std::string& line, double value) {
  char text[longest_value_text];
  line.append(text, format_value(text, value, 2));
}

// The index of the last date not after `date`, or nothing where every date is later.
std::optional<std::size_t> last_date_until(const std::vector<std::string>& dates,
                                           const std::string& date) {
  auto const after = std::upper_bound(dates.begin(), dates.end(), date);
  if (after == dates.begin()) return std::nullopt;
  return static_cast<std::size_t>(after - dates.begin()) - 1;
}

struct window_result {
  window_measures measures;
  std::string problem;
};

}  // namespace

std::string run_engine(const engine_options& options) {
  // The threads come up while the file is read: starting one can take as long as a
  // part of the reading, or a batch of windows, takes.
  worker_threads pool{std::max(options.threads, 1U) - 1};
  fs::path const directory{options.directory};
  std::string const history_path = (directory / history_name).string();
  std::string problem;
  std::optional<file_bytes> const text = read_whole(history_path, problem);
  if (!text) return problem;
  // Every return of the history, once, day by day (each window is then a view of its own
  // days), taken by the threads that read the prices while they are in their caches.
  std::size_t const w = options.window;
  std::optional<table> returns_by_day;
  history_work const take_returns{
      [&](std::size_t dates, std::size_t series) {
        if (w >= 2 && dates >= w + 1)
          returns_by_day.emplace(dates - 1, series + 1, table::unset_values{});
      },
      [&](const history& read, std::size_t first_day, std::size_t end_day) {
        // The returns into each of the days after the first, from the day before.
        if (returns_by_day) {
          write_log_returns_by_day(read.prices_by_day(), read.names.size(), first_day, end_day - 1,
                                   *returns_by_day);
        }
      }};
  history_reading reading = read_history(text->text(), history_path, pool, take_returns);
  if (!reading.found) return reading.problem;
  history& whole = *reading.found;
  whole.prices.reset();
  std::size_t const series = whole.names.size();
  std::size_t const days = whole.dates.size();
  if (w < 2) return "--window " + std::to_string(w) + ": a window needs 2 returns or more";
  if (days < w + 1) {
    return history_path + ": holds " + std::to_string(days) + " dates; a window of " +
           std::to_string(w) + " returns needs " + std::to_string(w + 1);
  }

  // The last window's last date.
  std::size_t last = days - 1;
  if (options.end) {
    std::optional<std::size_t> const until = last_date_until(whole.dates, *options.end);
    if (!until || *until < w) {
      return "--end " + *options.end + ": comes before the first window's last date, " +
             whole.dates[w];
    }
    last = *until;
  }

  table const by_day = std::move(*returns_by_day);
  int const exponent_digits = exponent_digits_from_environment();
  staged_files outputs{directory};

  if (!options.step) {
    pool.release();  // one window: its sums are the caller's
    window_matrices const matrices = compute_window(days_of(by_day, last - w, w));
    std::string dates;
    for (std::size_t d = last - w; d <= last; ++d) dates += whole.dates[d] + "\n";
    std::pair<const char*, std::string> const files[] = {
        {"cross.txt", matrix_text(matrices.correlation_matrix, exponent_digits)},
        {"distance.txt", matrix_text(matrices.distance_matrix, exponent_digits)},
        {"dates.txt", dates}};
    for (auto const& [name, content] : files) {
      std::string failed = write_text(outputs.add_file(name), content, (directory / name).string());
      if (!failed.empty()) return failed;
    }
    return outputs.commit();
  }

  // Rolling windows: the last ends at `last`, the others every `step` dates before it,
  // back to the first that has w + 1 dates, or to --from.
  std::size_t const step = *options.step;
  std::size_t first = last - (last - w) / step * step;
  if (options.from) {
    auto const wanted = std::lower_bound(whole.dates.begin(), whole.dates.end(), *options.from);
    auto const from = static_cast<std::size_t>(wanted - whole.dates.begin());
    if (from > last) {
      return "--from " + *options.from + ": no window ends between it and " + whole.dates[last];
    }
    if (from > first) first += (from - first + step - 1) / step * step;
    if (first > last) {
      return "--from " + *options.from + ": no window ends between it and " + whole.dates[last];
    }
  }
  // The window before the first one, where the history holds it, gives the first one's
  // survival: a range's lines then join those of the range before it.
  bool const prior = first >= w + step;
  std::size_t const start = prior ? first - step : first;
  std::size_t const jobs = (last - start) / step + 1;

  fs::path const table_path = outputs.add_file("windows.tsv");
  std::string const table_name = (directory / "windows.tsv").string();
  output_file windows_table{table_path.string().c_str()};
  windows_table.write(
      "first_date\tlast_date\tmean_correlation\tfinite_pairs\tmarket_mode\ttree_length\t"
      "survival\tcentral_series\tcentral_name\n");
  fs::path matrix_folder;
  if (options.matrices) {
    matrix_folder = outputs.add_folder("windows");
    std::error_code error;
    fs::create_directory(matrix_folder, error);
    if (error) return cannot_write((directory / "windows").string(), error.message());
  }

  // Windows go to the threads in batches of a millisecond's work or more, so that small
  // windows are not outweighed by handing them over, and of 32 windows at most, so that
  // the threads end together; each batch's results wait in a slot of their own until
  // their lines are written.
  std::size_t const window_work = series * series * w / 2 + 1;
  std::size_t const batch = std::clamp<std::size_t>(4'000'000 / window_work, 1, 32);
  std::size_t const batches = (jobs + batch - 1) / batch;
  std::vector<std::vector<window_result>> results(
      jobs_ahead_per_thread * (std::size_t{pool.count()} + 1), std::vector<window_result>(batch));
  auto const work_on = [&](std::size_t job, window_result& result) {
    std::size_t const end_day = start + job * step;
    window_matrices const matrices = compute_window(days_of(by_day, end_day - w, w));
    result.problem.clear();
    if (options.matrices && !(prior && job == 0)) {
      fs::path const folder = matrix_folder / whole.dates[end_day];
      fs::path const shown = directory / "windows" / whole.dates[end_day];
      std::error_code error;
      fs::create_directory(folder, error);
      if (error) {
        result.problem = cannot_write(shown.string(), error.message());
      } else {
        result.problem = write_text(folder / "cross.txt",
                                    matrix_text(matrices.correlation_matrix, exponent_digits),
                                    (shown / "cross.txt").string());
        if (result.problem.empty()) {
          result.problem = write_text(folder / "distance.txt",
                                      matrix_text(matrices.distance_matrix, exponent_digits),
                                      (shown / "distance.txt").string());
        }
      }
    }
    result.measures = measure_window(matrices.correlation_matrix, matrices.distance_matrix);
  };
  auto const work = [&](std::size_t b) {
    auto& slot = results[b % results.size()];
    for (std::size_t job = b * batch; job < std::min(jobs, (b + 1) * batch); ++job) {
      work_on(job, slot[job - b * batch]);
    }
  };

  std::vector<tree_link> previous_tree;
  bool has_previous = false;
  std::string pending;
  auto const take_one = [&](std::size_t job, window_result& result) {
    if (!result.problem.empty()) {
      problem = result.problem;
      return false;
    }
    window_measures& measures = result.measures;
    if (!(prior && job == 0)) {
      std::size_t const end_day = start + job * step;
      std::string line = whole.dates[end_day - w] + "\t" + whole.dates[end_day] + "\t";
      append_value(line, measures.mean_correlation);
      line += '\t';
      line += std::to_string(measures.finite_pairs);
      line += '\t';
      append_value(line, measures.market_mode);
      line += '\t';
      append_value(line, measures.tree_length);
      line += '\t';
      if (has_previous) append_value(line, survival_share(previous_tree, measures.tree));
      line += '\t';
      line += std::to_string(measures.central_series + 1);
      line += '\t';
      line += whole.names[measures.central_series];
      line += '\n';
      // The file is unbuffered: lines go to it some 64 KiB at a time.
      pending += line;
      if (pending.size() >= 65536) {
        windows_table.write(pending);
        pending.clear();
      }
    }
    previous_tree = std::move(measures.tree);
    has_previous = true;
    return true;
  };
  auto const take = [&](std::size_t b) {
    auto& slot = results[b % results.size()];
    for (std::size_t job = b * batch; job < std::min(jobs, (b + 1) * batch); ++job) {
      if (!take_one(job, slot[job - b * batch])) return false;
    }
    return true;
  };
  run_in_order(batches, pool, work, take);
  if (!problem.empty()) return problem;
  windows_table.write(pending);
  if (int const error = windows_table.close(); error != 0) {
    return cannot_write(table_name, std::strerror(error));
  }
  return outputs.commit();
}

}  // namespace price_correlation
