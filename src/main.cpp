// SPDX-License-Identifier: MIT
// price_correlation: reads pricesperday.txt, writes the correlation matrix of the daily
// log returns to cross.txt and their correlation distances to distance.txt.
#include <cstdio>
#include <cstring>
#include <string>

#include "files/matrix_writer.hpp"
#include "files/price_reader.hpp"
#include "files/text_files.hpp"
#include "files/value_text.hpp"
#include "stats/correlation.hpp"
#include "stats/distance.hpp"
#include "stats/log_returns.hpp"

namespace {

void report(const std::string& message) {
  std::fprintf(stderr, "price_correlation: %s\n", message.c_str());
}

}  // namespace

int main() {
  using namespace price_correlation;

  // All three files are opened before anything is read, so both outputs are emptied
  // whatever happens later.
  input_file prices{"pricesperday.txt"};
  output_file cross{"cross.txt"};
  output_file distance{"distance.txt"};
  int const exponent_digits = exponent_digits_from_environment();

  // A price that cannot be read is nan; every stage still runs, so each cell that does
  // not depend on it is still right, and each one that does comes out nan.
  auto const [price_table, input_problem] = read_price_table(prices);
  table const return_table = compute_log_returns(price_table);
  series_moments const moments = compute_moments(return_table);
  table const correlation_matrix = compute_correlation(return_table, moments);
  write_matrix(cross, correlation_matrix, exponent_digits);
  table const distance_matrix = compute_distance(correlation_matrix);
  write_matrix(distance, distance_matrix, exponent_digits);

  int const distance_error = distance.close();
  int const cross_error = cross.close();
  prices.close();

  bool failed = false;
  if (input_problem) {
    report(describe(*input_problem, prices.name()));
    failed = true;
  }
  for (auto const& [file, error] : {std::pair{&cross, cross_error}, {&distance, distance_error}}) {
    if (error != 0) {
      report(std::string{file->name()} + ": " + std::strerror(error));
      failed = true;
    }
  }
  return failed ? 1 : 0;
}
