// SPDX-License-Identifier: MIT
// Test support: scratch directories and whole files.
#include "scratch_directory.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace price_correlation::testing {

void scratch_directory::SetUp() {
  auto const* const test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::random_device entropy;
  // Parameterised tests have a '/' in their names; the directory is one level all the same.
  std::string name{test->name()};
  std::replace(name.begin(), name.end(), '/', '-');
  directory_ = std::filesystem::temp_directory_path() /
               ("price_correlation-" + name + "-" + std::to_string(entropy()));
  std::filesystem::create_directories(directory_);
}

void scratch_directory::TearDown() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable first.
  std::filesystem::permissions(directory_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(directory_, ignored);
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in{file, std::ios::binary};
  EXPECT_TRUE(in.good()) << "cannot read " << file;
  std::ostringstream bytes;
  if (in.peek() != std::ifstream::traits_type::eof()) bytes << in.rdbuf();
  return std::move(bytes).str();
}

void set_environment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out{file, std::ios::binary | std::ios::trunc};
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << file;
}

}  // namespace price_correlation::testing
