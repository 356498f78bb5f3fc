// Timings of the three field evaluations against the classic V/W recursion,
// at degree = order = 2, 8, 20 and 70. One iteration is one evaluation at the
// next point of a fixed ring of positions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_inputs.hpp"
#include "classic_vw_baseline.hpp"
#include "harmonics.hpp"

namespace velmaris_bench {
namespace {

constexpr int degrees[] = {2, 8, 20, 70};

struct BenchField {
  velmaris::Harmonics field;
  ClassicVWField baseline;
};

struct Inputs {
  std::vector<std::array<double, 3>> positions = random_positions();
  std::vector<std::array<double, 3>> multipliers = random_multipliers();
};

const Inputs& inputs() {
  static const Inputs held;
  return held;
}

// Built once per degree, outside any timed region.
BenchField& bench_field(int degree) {
  static std::map<int, std::unique_ptr<BenchField>> fields;
  auto& slot = fields[degree];
  if (!slot) {
    FieldCoefficients f = random_coefficients(degree);
    ClassicVWField baseline(f.C, f.S, degree, degree);
    slot.reset(new BenchField{velmaris::Harmonics(std::move(f.C), std::move(f.S), degree, degree),
                              std::move(baseline)});
  }
  return *slot;
}

void finish(benchmark::State& state, const char* what) {
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(what) + ", degree=order=" + std::to_string(state.range(0)));
}

void acceleration(benchmark::State& state) {
  const BenchField& f = bench_field(static_cast<int>(state.range(0)));
  const auto& points = inputs().positions;
  int i = 0;
  for (auto _ : state) {
    Eigen::Vector3d a = f.field.acceleration(points[i].data());
    benchmark::DoNotOptimize(a);
    i = (i + 1) & (point_count - 1);
  }
  finish(state, "a, order-1 jets");
}

void acceleration_with_jacobian(benchmark::State& state) {
  const BenchField& f = bench_field(static_cast<int>(state.range(0)));
  const auto& points = inputs().positions;
  double a[3], J[9];
  int i = 0;
  for (auto _ : state) {
    f.field.acceleration_with_jacobian(points[i].data(), a, J);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(J);
    benchmark::ClobberMemory();
    i = (i + 1) & (point_count - 1);
  }
  finish(state, "a+J, order-2 jets");
}

void acceleration_with_adjoints(benchmark::State& state) {
  const BenchField& f = bench_field(static_cast<int>(state.range(0)));
  const auto& points = inputs().positions;
  const auto& lambdas = inputs().multipliers;
  double a[3], J[9], g[3], H[9];
  int i = 0;
  for (auto _ : state) {
    f.field.acceleration_with_adjoints(points[i].data(), a, J, g, H, lambdas[i].data());
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(J);
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(H);
    benchmark::ClobberMemory();
    i = (i + 1) & (point_count - 1);
  }
  finish(state, "a+J+adjoints, order-3 jets");
}

void classic_vw_baseline(benchmark::State& state) {
  BenchField& f = bench_field(static_cast<int>(state.range(0)));
  const auto& points = inputs().positions;
  int i = 0;
  for (auto _ : state) {
    Eigen::Vector3d a = f.baseline.acceleration(points[i].data());
    benchmark::DoNotOptimize(a);
    i = (i + 1) & (point_count - 1);
  }
  finish(state, "a, classic V/W, tabulated factors");
}

void classic_vw_baseline_fresh_factors(benchmark::State& state) {
  BenchField& f = bench_field(static_cast<int>(state.range(0)));
  const auto& points = inputs().positions;
  int i = 0;
  for (auto _ : state) {
    Eigen::Vector3d a = f.baseline.acceleration_fresh_factors(points[i].data());
    benchmark::DoNotOptimize(a);
    i = (i + 1) & (point_count - 1);
  }
  finish(state, "a, classic V/W, factors recomputed");
}

// A baseline that disagrees with the product would make every ratio
// meaningless, so refuse to time anything unless both agree everywhere.
bool baseline_agrees() {
  constexpr double tolerance = 1e-12;
  bool ok = true;
  for (int degree : degrees) {
    BenchField& f = bench_field(degree);
    double worst = 0.0;
    for (const auto& p : inputs().positions) {
      const Eigen::Vector3d product = f.field.acceleration(p.data());
      const double scale = product.norm();
      worst = std::max(worst, (f.baseline.acceleration(p.data()) - product).norm() / scale);
      worst = std::max(worst,
                       (f.baseline.acceleration_fresh_factors(p.data()) - product).norm() / scale);
    }
    if (!(worst <= tolerance)) {
      std::fprintf(stderr,
                   "classic V/W baseline disagrees with Harmonics::acceleration at degree %d: "
                   "worst relative difference %.3g over %d points (tolerance %.0e)\n",
                   degree, worst, point_count, tolerance);
      ok = false;
    } else {
      std::fprintf(stderr, "baseline check, degree %2d: worst relative difference %.3g\n", degree,
                   worst);
    }
  }
  return ok;
}

void register_all() {
  using Fn = void (*)(benchmark::State&);
  const std::pair<const char*, Fn> cases[] = {
      {"acceleration", acceleration},
      {"acceleration_with_jacobian", acceleration_with_jacobian},
      {"acceleration_with_adjoints", acceleration_with_adjoints},
      {"classic_vw_baseline", classic_vw_baseline},
      {"classic_vw_baseline_fresh_factors", classic_vw_baseline_fresh_factors},
  };
  for (const auto& c : cases) {
    auto* b = benchmark::RegisterBenchmark(c.first, c.second)->ArgName("degree");
    for (int degree : degrees) b->Arg(degree);
  }
}

}  // namespace
}  // namespace velmaris_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!velmaris_bench::baseline_agrees()) return 1;
  velmaris_bench::register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
