// SPDX-License-Identifier: MIT
// The table: created at its size, all zeros, stored row by row.
#include "tables/table.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace price_correlation {
namespace {

TEST(table, starts_as_positive_zeros_at_its_size) {
  table const t(3, 5);
  EXPECT_EQ(t.rows(), 3U);
  EXPECT_EQ(t.columns(), 5U);
  ASSERT_EQ(t.values().size(), 15U);
  for (double const v : t.values()) {
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(std::signbit(v));
  }
}

TEST(table, rows_are_contiguous_in_row_order) {
  table t(2, 3);
  t[1][0] = 7.0;
  t[0][2] = 5.0;
  EXPECT_EQ(t.values()[3], 7.0);
  EXPECT_EQ(t.values()[2], 5.0);
  EXPECT_EQ(t[1].size(), 3U);
}

}  // namespace
}  // namespace price_correlation
