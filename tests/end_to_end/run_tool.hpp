// Running the built tool in a directory of its own, as a user would.
#pragma once

#include <filesystem>
#include <string>

namespace price_correlation::testing {

struct tool_run {
  int exit_status;
  std::string standard_output;
  std::string standard_error;
};

/// Runs the tool with `arguments` (already quoted for the shell) in `directory`; its
/// console output is captured in files beside that directory.
tool_run run_tool(const std::filesystem::path& directory, const std::string& arguments = "");

}  // namespace price_correlation::testing
