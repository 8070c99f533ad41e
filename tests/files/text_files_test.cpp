// SPDX-License-Identifier: MIT
// The output files: created or emptied, written exactly, and every failure kept.
#include "files/text_files.hpp"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "files/matrix_writer.hpp"
#include "platform.hpp"
#include "scratch_directory.hpp"

namespace price_correlation {
namespace {

using output_file_test = testing::scratch_directory;

TEST_F(output_file_test, empties_an_existing_file_and_writes_exactly_what_it_is_given) {
  testing::write_file(path("cross.txt"), std::string(10000, 'x'));
  output_file out{path("cross.txt").string().c_str()};
  table matrix(1, 2);
  matrix[0][0] = 0.25;
  write_matrix(out, matrix, 3);
  EXPECT_EQ(out.close(), 0);
  EXPECT_EQ(out.close(), 0);
#ifdef _WIN32
  EXPECT_EQ(testing::read_file(path("cross.txt")), "0.25\t0\t\r\n");
#else
  EXPECT_EQ(testing::read_file(path("cross.txt")), "0.25\t0\t\n");
#endif
}

// Writes more than a buffer holds, then more: the first failure is what closing tells.
void expect_first_failure(const std::filesystem::path& name, int error) {
  SCOPED_TRACE(name);
  output_file out{name.string().c_str()};
  out.write(std::string(100000, '1'));
  out.write("more");
  EXPECT_EQ(out.close(), error);
}

TEST_F(output_file_test, keeps_the_first_failure_to_open) {
  std::filesystem::create_directory(path("folder"));
  expect_first_failure(path("folder"), testing::directory_open_error);
  expect_first_failure(path("no/such/dir.txt"), ENOENT);
}

TEST_F(output_file_test, keeps_the_first_failure_to_write) {
  if (!testing::has_full_device) GTEST_SKIP() << testing::no_full_device;
  expect_first_failure("/dev/full", ENOSPC);
}

}  // namespace
}  // namespace price_correlation
