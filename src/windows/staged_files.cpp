// SPDX-License-Identifier: MIT
// Staging and renaming the outputs.
#include "windows/staged_files.hpp"

#include <system_error>
#include <utility>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace price_correlation {
namespace fs = std::filesystem;
namespace {

// Two runs in one directory at once stage under names of their own: ".NAME.partial.PID".
std::string partial_name(const std::string& name, const char* kind = "") {
  std::string text{"."};
  text += name;
  text += kind;
  text += ".partial.";
#ifdef _WIN32
  text += std::to_string(_getpid());
#else
  text += std::to_string(getpid());
#endif
  return text;
}

// Replaces `target` (a folder, or nothing) by `replacement`: the earlier one is renamed
// aside first, so that a failure can put it back.
std::error_code replace_folder(const fs::path& replacement, const fs::path& target) {
  std::error_code error;
  fs::path const aside =
      target.parent_path() / partial_name(target.filename().string(), ".earlier");
  bool const had = fs::exists(fs::symlink_status(target, error));
  if (had) {
    fs::rename(target, aside, error);
    if (error) return error;
  }
  fs::rename(replacement, target, error);
  if (error) {
    std::error_code ignored;
    if (had) fs::rename(aside, target, ignored);
    return error;
  }
  if (had) {
    std::error_code ignored;
    fs::remove_all(aside, ignored);
  }
  return {};
}

}  // namespace

staged_files::staged_files(fs::path directory) : directory_{std::move(directory)} {}

staged_files::~staged_files() {
  for (staged const& entry : staged_) {
    std::error_code ignored;
    fs::remove_all(entry.temporary, ignored);
  }
}

fs::path staged_files::add_file(const std::string& name) {
  staged_.push_back({directory_ / partial_name(name), directory_ / name, false});
  return staged_.back().temporary;
}

fs::path staged_files::add_folder(const std::string& name) {
  staged_.push_back({directory_ / partial_name(name), directory_ / name, true});
  return staged_.back().temporary;
}

std::string staged_files::commit() {
  // A folder where a file goes would stop the renames halfway: found first, nothing moves.
  for (staged const& entry : staged_) {
    std::error_code error;
    if (!entry.folder && fs::is_directory(fs::symlink_status(entry.target, error))) {
      std::string message = entry.target.string();
      message += ": is a directory; it cannot be replaced by a file";
      return message;
    }
  }
  for (staged const& entry : staged_) {
    std::error_code error;
    if (!entry.folder) {
      fs::rename(entry.temporary, entry.target, error);
    } else {
      fs::create_directory(entry.target, error);
      if (!error) {
        for (auto const& item : fs::directory_iterator(entry.temporary, error)) {
          error = replace_folder(item.path(), entry.target / item.path().filename());
          if (error) break;
        }
      }
      if (!error) fs::remove(entry.temporary, error);
    }
    if (error) {
      std::string message = entry.target.string();
      message += ": cannot be written: ";
      message += error.message();
      return message;
    }
  }
  staged_.clear();
  return {};
}

}  // namespace price_correlation
