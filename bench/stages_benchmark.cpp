// SPDX-License-Identifier: MIT
// Microbenchmarks of each stage of a run, and of the whole run in-process, on a
// realistic generated price file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files/matrix_writer.hpp"
#include "files/price_reader.hpp"
#include "stats/correlation.hpp"
#include "stats/distance.hpp"
#include "stats/log_returns.hpp"
#include "stats/logarithm.hpp"

namespace price_correlation {
namespace {

// 253 days of 20 random-walk prices between about 10 and 400, with 2 to 4 decimals and
// tabs between them, like the files analysts export.
std::string realistic_prices() {
  std::mt19937_64 engine{42};
  std::normal_distribution<double> move{0.0, 0.015};
  std::uniform_real_distribution<double> level{10.0, 400.0};
  std::vector<double> prices(series_count);
  for (double& p : prices) p = level(engine);
  std::string text;
  for (std::size_t d = 0; d < price_count; ++d) {
    for (std::size_t s = 0; s < series_count; ++s) {
      prices[s] *= std::exp(move(engine));
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.*f", 2 + static_cast<int>(s % 3), prices[s]);
      text += buffer;
      text += s + 1 == series_count ? '\n' : '\t';
    }
  }
  return text;
}

std::string const& input() {
  static std::string const text = realistic_prices();
  return text;
}

void reading(benchmark::State& state) {
  std::string text = input();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    auto reading = read_price_table(text);
    benchmark::DoNotOptimize(reading.price_table.values().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(reading);

void log_returns(benchmark::State& state) {
  auto const prices = read_price_table(input()).price_table;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prices.values().data());
    table returns = compute_log_returns(prices);
    benchmark::DoNotOptimize(returns.values().data());
  }
}
BENCHMARK(log_returns);

// 4096 prices from 0.01 to 10000 with 2 to 4 decimals, each the double nearest its text.
constexpr std::size_t log_argument_count = 4096;
std::vector<double> const& log_arguments() {
  static std::vector<double> const prices = [] {
    std::mt19937_64 engine{7};
    std::vector<double> values(log_argument_count);
    for (std::size_t i = 0; i < values.size(); ++i) {
      double const scale = i % 3 == 0 ? 100.0 : i % 3 == 1 ? 1000.0 : 10000.0;
      auto const units =
          static_cast<double>(1 + engine() % static_cast<std::uint64_t>(10000 * scale));
      values[i] = units / scale;
    }
    return values;
  }();
  return prices;
}

// One logarithm a call. The arguments are made at run time, so no call can be folded at
// compile time; each result is consumed. (Google Benchmark 1.7's DoNotOptimize on a double
// variable that is read afterwards lets GCC 12 pass a stale value: it is kept to results,
// which are not const, since Google Benchmark 1.9 deprecates its overload for const ones.)
template <double (*logarithm)(double)>
void log_per_call(benchmark::State& state) {
  double const* const prices = log_arguments().data();
  std::size_t i = 0;
  for (auto _ : state) {
    double y = logarithm(prices[i++ % log_argument_count]);
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(state.iterations());
}
double platform_log(double x) { return std::log(x); }
double own_log(double x) { return natural_log(x); }
BENCHMARK(log_per_call<platform_log>)->Name("std_log_per_call");
BENCHMARK(log_per_call<own_log>)->Name("natural_log_per_call");

// natural_log a row at a time, as the log returns take it.
void natural_log_row(benchmark::State& state) {
  std::vector<double> const& prices = log_arguments();
  std::vector<double> logarithms(prices.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(prices.data());
    natural_log(prices, logarithms);
    benchmark::DoNotOptimize(logarithms.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(prices.size()));
}
BENCHMARK(natural_log_row);

void moments_and_correlation(benchmark::State& state) {
  auto const returns = compute_log_returns(read_price_table(input()).price_table);
  for (auto _ : state) {
    benchmark::DoNotOptimize(returns.values().data());
    table rho = compute_correlation(returns, compute_moments(returns));
    benchmark::DoNotOptimize(rho.values().data());
  }
}
BENCHMARK(moments_and_correlation);

void distance(benchmark::State& state) {
  auto const returns = compute_log_returns(read_price_table(input()).price_table);
  table const rho = compute_correlation(returns, compute_moments(returns));
  for (auto _ : state) {
    benchmark::DoNotOptimize(rho.values().data());
    table d = compute_distance(rho);
    benchmark::DoNotOptimize(d.values().data());
  }
}
BENCHMARK(distance);

void writing_text(benchmark::State& state) {
  auto const returns = compute_log_returns(read_price_table(input()).price_table);
  table const rho = compute_correlation(returns, compute_moments(returns));
  int digits = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rho.values().data());
    benchmark::DoNotOptimize(digits);
    std::string text = matrix_text(rho, digits);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(writing_text);

void whole_run(benchmark::State& state) {
  std::string text = input();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    auto const reading = read_price_table(text);
    table const returns = compute_log_returns(reading.price_table);
    table const rho = compute_correlation(returns, compute_moments(returns));
    std::string cross = matrix_text(rho, 3);
    std::string distances = matrix_text(compute_distance(rho), 3);
    benchmark::DoNotOptimize(cross.data());
    benchmark::DoNotOptimize(distances.data());
  }
}
BENCHMARK(whole_run);

}  // namespace
}  // namespace price_correlation

BENCHMARK_MAIN();
