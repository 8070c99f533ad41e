// SPDX-License-Identifier: MIT
// The run's input and output files, through the C standard library's streams.
#include "files/text_files.hpp"

#include <cerrno>

namespace price_correlation {
namespace {

// Some C libraries leave errno at 0 for a failure they detect themselves; a failure
// must never look like success.
int current_error() noexcept { return errno != 0 ? errno : EIO; }

// The reader asks for its window's worth at a time and each matrix is written in one
// piece, so a stream buffer of the C library's would only be one more copy and more
// pages touched. Unbuffered, every read and write goes straight to the system in the
// same calls. (Should the library refuse, the stream stays buffered and works as well.)
void without_buffer(std::FILE* file) noexcept {
  if (file != nullptr) static_cast<void>(std::setvbuf(file, nullptr, _IONBF, 0));
}

}  // namespace

input_file::input_file(const char* name) : name_{name} {
  errno = 0;
  file_ = std::fopen(name, "r");
  if (file_ == nullptr) error_ = current_error();
  without_buffer(file_);
}

input_file::~input_file() { close(); }

std::size_t input_file::read(std::span<char> into) noexcept {
  if (file_ == nullptr || error_ != 0 || into.empty()) return 0;
  errno = 0;
  std::size_t const count = std::fread(into.data(), 1, into.size(), file_);
  if (count < into.size() && std::ferror(file_) != 0) error_ = current_error();
  return count;
}

void input_file::close() noexcept {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

output_file::output_file(const char* name) : name_{name} {
  errno = 0;
  file_ = std::fopen(name, "w");
  if (file_ == nullptr) error_ = current_error();
  without_buffer(file_);
}

output_file::~output_file() { close(); }

void output_file::write(std::string_view text) noexcept {
  if (file_ == nullptr || error_ != 0 || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = current_error();
}

int output_file::close() noexcept {
  if (file_ != nullptr) {
    errno = 0;
    // A full disk often shows only when the buffer is flushed on closing.
    bool const flushed = std::fflush(file_) == 0;
    if (!flushed && error_ == 0) error_ = current_error();
    errno = 0;
    bool const closed = std::fclose(file_) == 0;
    if (!closed && error_ == 0) error_ = current_error();
    file_ = nullptr;
  }
  return error_;
}

}  // namespace price_correlation
