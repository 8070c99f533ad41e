// SPDX-License-Identifier: MIT
// Running the built tool in a directory of its own, as a user would, and what it must
// write there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace price_correlation::testing {

struct tool_run {
  int exit_status;
  std::string standard_output;
  std::string standard_error;
};

/// Runs the tool with `arguments` (already quoted for the shell) in `directory`; its
/// console output is captured in files beside that directory.
tool_run run_tool(const std::filesystem::path& directory, const std::string& arguments = "");

/// Runs another of the project's programs, built at `program`, as run_tool runs the tool.
tool_run run_program(const std::filesystem::path& program, const std::filesystem::path& directory,
                     const std::string& arguments = "");

/// Runs the tool without arguments in `directory`, started by `launcher`: a program and
/// its arguments, already quoted for the shell, that runs the command after them (strace,
/// prlimit).
tool_run run_tool_under(const std::filesystem::path& directory, const std::string& launcher);

/// A run, and what GNU time measured of it where /usr/bin/time exists.
struct measured_tool_run {
  tool_run run;
  std::optional<long> peak_resident_kib;  // the tool's largest resident set
  std::optional<double> elapsed_seconds;  // wall clock
};

/// Runs the tool without arguments in `directory`, under GNU time if it is installed.
measured_tool_run run_tool_measured(const std::filesystem::path& directory);

/// What a file written in text mode holds for this text: on Windows every line feed
/// comes with a carriage return.
std::string as_text_file(std::string text);

/// The two files a run writes.
struct outputs {
  std::string cross;
  std::string distance;
};

/// The two files the tool must write for this price text, computed in this process.
outputs expected_outputs(std::string_view prices, int exponent_digits = 3);

}  // namespace price_correlation::testing
