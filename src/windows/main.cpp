// SPDX-License-Identifier: MIT
// price_correlation_windows: the correlation and distance matrices of any number of
// series over any window of history.txt, and the measures of windows rolling through it.
#include <charconv>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "windows/engine.hpp"
#include "windows/history.hpp"

namespace {

constexpr char program[] = "price_correlation_windows";
constexpr char usage[] =
    "usage: price_correlation_windows [--window W] [--step S] [--from DATE] [--end DATE] "
    "[--threads K] [--matrices] [RUN_DIRECTORY]\n";
constexpr char help[] =
    "\n"
    "Reads RUN_DIRECTORY/history.txt (default: the current directory): a header line, \"date\"\n"
    "and the names of the series, then one line per date, the date YYYY-MM-DD and one price\n"
    "per series, tab-separated, oldest first. A window is W + 1 consecutive dates, W returns.\n"
    "\n"
    "Without --step, the window of the last W + 1 dates up to --end: writes cross.txt,\n"
    "distance.txt and dates.txt into RUN_DIRECTORY, as price_correlation writes them.\n"
    "With --step S, windows ending every S dates, back from the last date (or --end) to the\n"
    "first window (or --from): writes windows.tsv, one line of measures per window, and with\n"
    "--matrices each window's cross.txt and distance.txt into windows/LAST_DATE/.\n"
    "\n"
    "  --window W    returns in a window, 2 or more (default: 252)\n"
    "  --step S      dates from one window's end to the next one's\n"
    "  --from DATE   the earliest last date of a window wanted (with --step)\n"
    "  --end DATE    the latest last date (default: the history's last date)\n"
    "  --threads K   windows worked on at once (default: the machine's processors)\n"
    "  --matrices    each rolling window's matrices as well\n"
    "  --help, -h    this text\n"
    "  --version     the version\n"
    "\n"
    "Outputs are written all together or not at all. Exit status: 0 done, 1 a history it\n"
    "cannot use or an output it cannot write, 2 a wrong command line.\n";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n%s", program, message.c_str(), usage);
  return 2;
}

// A whole number written in decimal digits only.
bool read_count(std::string_view text, std::size_t& count) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace price_correlation;
#if defined(__GLIBC__)
  // Every window takes and gives back tables of the same few sizes; from the heap, not
  // each time from the system, they cost no page faults after the first window.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
  engine_options options;
  unsigned const processors = std::thread::hardware_concurrency();
  options.threads = processors == 0 ? 1 : processors;
  bool has_directory = false;
  for (int a = 1; a < argc; ++a) {
    std::string_view argument = argv[a];
    if (argument == "--help" || argument == "-h") {
      std::fputs(usage, stdout);
      std::fputs(help, stdout);
      return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }
    if (argument == "--version") {
      std::printf("%s %s\n", program, PRICE_CORRELATION_VERSION);
      return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }
    if (argument == "--matrices") {
      options.matrices = true;
      continue;
    }
    if (argument.starts_with("--") && argument.size() > 2) {
      std::string_view name = argument;
      std::string_view value;
      bool has_value = false;
      if (std::size_t const equals = argument.find('='); equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        has_value = true;
      }
      bool const known = name == "--window" || name == "--step" || name == "--threads" ||
                         name == "--from" || name == "--end";
      if (!known) return usage_error("unknown option " + std::string{name});
      if (!has_value) {
        if (a + 1 >= argc) return usage_error(std::string{name} + " needs a value");
        value = argv[++a];
      }
      if (name == "--from" || name == "--end") {
        if (!is_iso_date(value)) {
          return usage_error(std::string{name} + " " + std::string{value} +
                             ": not a date written YYYY-MM-DD");
        }
        (name == "--from" ? options.from : options.end) = std::string{value};
        continue;
      }
      std::size_t count = 0;
      if (!read_count(value, count)) {
        return usage_error(std::string{name} + " " + std::string{value} + ": not a whole number");
      }
      if (name == "--window") {
        options.window = count;
      } else if (count == 0) {
        return usage_error(std::string{name} + " " + std::string{value} + ": must be 1 or more");
      } else if (name == "--step") {
        options.step = count;
      } else {
        if (count > 1024) return usage_error("--threads " + std::string{value} + ": 1024 at most");
        options.threads = static_cast<unsigned>(count);
      }
      continue;
    }
    if (argument.starts_with("-") && argument.size() > 1) {
      return usage_error("unknown option " + std::string{argument});
    }
    if (has_directory) return usage_error("one RUN_DIRECTORY at most");
    options.directory = std::string{argument};
    has_directory = true;
  }
  if (options.from && !options.step) return usage_error("--from needs --step");
  if (options.matrices && !options.step) return usage_error("--matrices needs --step");

  std::string const problem = run_engine(options);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    return 1;
  }
  return 0;
}
