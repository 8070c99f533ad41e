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
  auto const previous = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  std::string const command = std::string{"\""} + PRICE_CORRELATION_TOOL + "\" " + arguments +
                              " >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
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
