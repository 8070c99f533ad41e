// Moments and correlations of the return series.
#include "stats/correlation.hpp"

#include <cmath>

namespace price_correlation {

series_moments compute_moments(const table& return_table) {
  std::size_t const series = return_table.rows();
  auto const count = static_cast<double>(return_table.columns());
  series_moments moments{std::vector<double>(series, 0.0), std::vector<double>(series, 0.0)};
  for (std::size_t s = 0; s < series; ++s) {
    double sum = 0.0;
    double sum_of_squares = 0.0;
    for (double const r : return_table[s]) {
      sum += r;
      sum_of_squares += r * r;
    }
    moments.series_means[s] = sum / count;
    moments.series_mean_squares[s] = sum_of_squares / count;
  }
  return moments;
}

table compute_correlation(const table& return_table, const series_moments& moments) {
  std::size_t const series = return_table.rows();
  std::size_t const days = return_table.columns();
  auto const count = static_cast<double>(days);
  auto const& means = moments.series_means;
  // The variance is the mean square less the squared mean: one pass over the returns.
  std::vector<double> spreads(series);
  for (std::size_t s = 0; s < series; ++s) {
    spreads[s] = std::sqrt(moments.series_mean_squares[s] - means[s] * means[s]);
  }
  table correlation_matrix(series, series);
  for (std::size_t i = 0; i + 1 < series; ++i) {
    auto const x = return_table[i];
    for (std::size_t j = i + 1; j < series; ++j) {
      auto const y = return_table[j];
      double sum = 0.0;
      for (std::size_t t = 0; t < days; ++t) sum += x[t] * y[t];
      double const covariance = sum / count - means[i] * means[j];
      double const rho = covariance / (spreads[j] * spreads[i]);
      correlation_matrix[i][j] = rho;
      correlation_matrix[j][i] = rho;
    }
  }
  for (std::size_t r = 0; r < series; ++r) correlation_matrix[r][r] = 1.0;
  return correlation_matrix;
}

}  // namespace price_correlation
