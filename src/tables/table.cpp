// The rectangular table of doubles.
#include "tables/table.hpp"

namespace price_correlation {

table::table(std::size_t rows, std::size_t columns)
    : rows_{rows}, columns_{columns}, values_(rows * columns, 0.0) {}

}  // namespace price_correlation
