// SPDX-License-Identifier: MIT
// The run's three files: the price file read in text mode, and the two matrix files
// created or emptied in text mode. Each remembers the first system error it met.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

namespace price_correlation {

/// A file opened for reading in text mode. Opening failures are kept, not thrown.
class input_file {
 public:
  explicit input_file(const char* name);
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file();

  [[nodiscard]] const char* name() const noexcept { return name_; }

  /// Reads up to into.size() bytes; returns how many were read, 0 at the end of the
  /// file or after a failure (then error() tells which).
  std::size_t read(std::span<char> into) noexcept;

  /// The errno of the first failure to open or read, or 0.
  [[nodiscard]] int error() const noexcept { return error_; }

  void close() noexcept;

 private:
  const char* name_;
  std::FILE* file_;
  int error_ = 0;
};

/// A file created or emptied for writing in text mode, so that a newline becomes the
/// platform's line end. Opening, every write and the closing are checked; the first
/// failure is kept and later writes are skipped.
class output_file {
 public:
  explicit output_file(const char* name);
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();

  [[nodiscard]] const char* name() const noexcept { return name_; }

  void write(std::string_view text) noexcept;

  /// Flushes and closes the file; returns the errno of its first failure, or 0.
  /// Closing again returns the same.
  int close() noexcept;

 private:
  const char* name_;
  std::FILE* file_;
  int error_ = 0;
};

}  // namespace price_correlation
