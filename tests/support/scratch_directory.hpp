// SPDX-License-Identifier: MIT
// Test support: a fresh directory per test, whole-file reading and writing, and the
// environment.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace price_correlation::testing {

/// Fixture giving each test an empty directory of its own, removed afterwards.
class scratch_directory : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }
  [[nodiscard]] std::filesystem::path path(std::string_view name) const {
    return directory_ / name;
  }

 private:
  std::filesystem::path directory_;
};

/// The bytes of a file, exactly; fails the test if it cannot be read.
[[nodiscard]] std::string read_file(const std::filesystem::path& file);

/// Sets an environment variable of this process (and so of the programs it starts), or
/// removes it where `value` is null.
void set_environment(const char* name, const char* value);

/// Replaces a file's content with exactly these bytes.
void write_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace price_correlation::testing
