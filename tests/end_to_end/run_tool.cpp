// Running the built tool through the system's command processor.
#include "run_tool.hpp"

#include <cstdlib>

#include "scratch_directory.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace price_correlation::testing {

tool_run run_tool(const std::filesystem::path& directory, const std::string& arguments) {
  auto const out = directory.parent_path() / (directory.filename().string() + ".stdout");
  auto const err = directory.parent_path() / (directory.filename().string() + ".stderr");
  // Made absolute before changing directory: under Wine the build's path has no drive
  // letter, and would be looked for on the scratch directory's drive.
  auto const tool = std::filesystem::absolute(PRICE_CORRELATION_TOOL);
  auto const previous = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  std::string command = "\"" + tool.string() + "\" " + arguments + " >\"" + out.string() +
                        "\" 2>\"" + err.string() + "\"";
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

}  // namespace price_correlation::testing
