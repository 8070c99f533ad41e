// SPDX-License-Identifier: MIT
// Running the built tool through the system's command processor.
#include "run_tool.hpp"

#include <cstdlib>
#include <sstream>

#include "files/matrix_writer.hpp"
#include "files/price_reader.hpp"
#include "platform.hpp"
#include "scratch_directory.hpp"
#include "stats/correlation.hpp"
#include "stats/distance.hpp"
#include "stats/log_returns.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace price_correlation::testing {
namespace {

// Runs `prefix` followed by the program and its arguments in `directory`.
tool_run run_command(const std::filesystem::path& program, const std::filesystem::path& directory,
                     const std::string& prefix, const std::string& arguments) {
  auto const out = directory.parent_path() / (directory.filename().string() + ".stdout");
  auto const err = directory.parent_path() / (directory.filename().string() + ".stderr");
  // Made absolute before changing directory: under Wine the build's path has no drive
  // letter, and would be looked for on the scratch directory's drive.
  auto const tool = std::filesystem::absolute(program);
  auto const previous = std::filesystem::current_path();
  std::filesystem::current_path(directory);
#ifdef PRICE_CORRELATION_TOOL_EMULATOR
  std::string const emulator = PRICE_CORRELATION_TOOL_EMULATOR " ";
#else
  std::string const emulator;
#endif
  std::string command = prefix + emulator + "\"" + tool.string() + "\" " + arguments + " >\"" +
                        out.string() + "\" 2>\"" + err.string() + "\"";
#ifdef _WIN32
  // cmd.exe /c drops the first and the last quote of a command holding more than two;
  // a pair around the whole command is what it drops.
  command = "\"" + command + "\"";
#endif
  int const status = std::system(command.c_str());
  std::filesystem::current_path(previous);
#ifdef _WIN32
  int const exit_status = status;
#else
  int const exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
  return {exit_status, read_file(out), read_file(err)};
}

}  // namespace

tool_run run_tool(const std::filesystem::path& directory, const std::string& arguments) {
  return run_command(PRICE_CORRELATION_TOOL, directory, "", arguments);
}

tool_run run_program(const std::filesystem::path& program, const std::filesystem::path& directory,
                     const std::string& arguments) {
  return run_command(program, directory, "", arguments);
}

tool_run run_tool_under(const std::filesystem::path& directory, const std::string& launcher) {
  return run_command(PRICE_CORRELATION_TOOL, directory, launcher + " ", "");
}

measured_tool_run run_tool_measured(const std::filesystem::path& directory) {
#ifdef _WIN32
  // Windows has no GNU time (under Wine, /usr/bin/time is a Linux program that cmd.exe
  // cannot start).
  return {run_tool(directory), {}, {}};
#else
  std::filesystem::path const gnu_time = "/usr/bin/time";
  // Under an emulator, GNU time would measure the emulator.
  if (tool_runs_emulated || !std::filesystem::exists(gnu_time)) {
    return {run_tool(directory), {}, {}};
  }
  auto const figures = directory.parent_path() / (directory.filename().string() + ".time");
  auto const run =
      run_command(PRICE_CORRELATION_TOOL, directory,
                  gnu_time.string() + " -f \"%M %e\" -o \"" + figures.string() + "\" ", "");
  // The last line: earlier ones tell of a signal that ended the tool.
  std::istringstream lines{read_file(figures)};
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    if (!line.empty()) last = line;
  }
  std::istringstream fields{last};
  long peak = 0;
  double seconds = 0.0;
  if (!(fields >> peak >> seconds)) return {run, {}, {}};
  return {run, peak, seconds};
#endif
}

std::string as_text_file(std::string text) {
#ifdef _WIN32
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
    text.insert(at, 1, '\r');
  }
#endif
  return text;
}

outputs expected_outputs(std::string_view prices, int exponent_digits) {
  auto const reading = read_price_table(prices);
  table const returns = compute_log_returns(reading.price_table);
  table const rho = compute_correlation(returns, compute_moments(returns));
  return {as_text_file(matrix_text(rho, exponent_digits)),
          as_text_file(matrix_text(compute_distance(rho), exponent_digits))};
}

}  // namespace price_correlation::testing
