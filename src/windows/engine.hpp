// SPDX-License-Identifier: MIT
// The job of price_correlation_windows: one window's matrices, or the measures of windows
// rolling through the history, from RUN_DIRECTORY/history.txt.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace price_correlation {

struct engine_options {
  std::size_t window = 252;         // returns in a window; it spans window + 1 dates
  std::optional<std::size_t> step;  // rolling windows, one every `step` dates
  std::optional<std::string> from;  // the earliest last date wanted (rolling only)
  std::optional<std::string> end;   // the latest last date; later than the history: its last
  unsigned threads = 1;
  bool matrices = false;  // each rolling window's matrices as well
  std::string directory = ".";
};

/// Reads the history and writes the outputs, all of them or none; empty on success,
/// else the one line that says why nothing was written.
[[nodiscard]] std::string run_engine(const engine_options& options);

}  // namespace price_correlation
