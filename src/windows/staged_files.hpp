// SPDX-License-Identifier: MIT
// Outputs written whole or not at all: each under a temporary name beside its place,
// all renamed into place only once every one is written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace price_correlation {

/// Files and folders staged for one run. What is not committed is removed when the
/// object goes, and the earlier outputs stay as they were.
class staged_files {
 public:
  explicit staged_files(std::filesystem::path directory);
  staged_files(const staged_files&) = delete;
  staged_files& operator=(const staged_files&) = delete;
  ~staged_files();

  /// The temporary path to write the file `name` of the directory under.
  std::filesystem::path add_file(const std::string& name);

  /// A temporary folder whose entries replace, one by one, the same-named entries of the
  /// folder `name` of the directory (created if missing); other entries there stay.
  std::filesystem::path add_folder(const std::string& name);

  /// Puts everything in place; empty on success, else a line saying what failed.
  std::string commit();

 private:
  struct staged {
    std::filesystem::path temporary;
    std::filesystem::path target;
    bool folder;
  };
  std::filesystem::path directory_;
  std::vector<staged> staged_;
};

}  // namespace price_correlation
