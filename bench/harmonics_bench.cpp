// Time per point of the field's evaluations at degree = order = 8, 20 and 70,
// against hand-written analytic baselines in the same binary:
//   - the single-point evaluations (order-1, 2 and 3 jets);
//   - the four-lane operations of the dense interface, at full width (V and W
//     of the four points side by side in 512-bit registers where the
//     processor has AVX-512) and with the AVX2 path forced;
//   - batch_value, batch_value_jacobian and
//     batch_value_gradient_jacobian_hessian over a solver-shaped batch, on one
//     thread and on two threads that share the KKT matrix, at full width
//     (eight points per 512-bit register where the processor has AVX-512) and
//     with the four-lane AVX2 path forced (the rows ending in _forced_avx2);
//   - the classic V/W acceleration (tabulated and recomputed factors) and
//     the classic V/W acceleration with Jacobian (tabulated factors).
// Single-point and lane benchmarks cycle through a ring of positions so that
// no branch predictor learns one point. The run ends with a table of ratios
// to the baselines, the two paths side by side, and the batch operations'
// arithmetic floor on this processor (arithmetic_floor.hpp); repeat it
// (--benchmark_repetitions) for medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "arithmetic_floor.hpp"
#include "batch_setup.hpp"
#include "bench_inputs.hpp"
#include "classic_vw_baseline.hpp"
#include "classic_vw_jacobian.hpp"
#include "evaluation/group_runner.hpp"
#include "harmonics_model.hpp"
#include "speed_table.hpp"

namespace velmaris_bench {
namespace {

constexpr int degrees[] = {8, 20, 70};
constexpr int batch_point_count = 4096;

using velmaris::LaneMatrixView;
using velmaris::LaneArray;
using velmaris::VectorView;
using DenseConcept = ASSET::DenseFunctionSpec<-1, -1>::Concept;

struct BenchField {
  velmaris::Harmonics field;
  ClassicVWField acceleration_baseline;
  ClassicVWJacobianField jacobian_baseline;
  std::shared_ptr<ASSET::GenericFunction<-1, -1>::Concept> model;
};

struct Inputs {
  std::vector<std::array<double, 3>> positions = random_positions();
  std::vector<std::array<double, 3>> multipliers = random_multipliers();
  // The same positions and multipliers four at a time, as lane vectors.
  std::vector<std::array<LaneArray<4>, 3>> position_lanes;
  std::vector<std::array<LaneArray<4>, 3>> multiplier_lanes;

  Inputs() {
    for (int first = 0; first < point_count; first += 4) {
      std::array<LaneArray<4>, 3> x, l;
      for (int lane = 0; lane < 4; ++lane)
        for (int k = 0; k < 3; ++k) {
          x[k].lane[lane] = positions[first + lane][k];
          l[k].lane[lane] = multipliers[first + lane][k];
        }
      position_lanes.push_back(x);
      multiplier_lanes.push_back(l);
    }
  }
};

const Inputs& inputs() {
  static const Inputs held;
  return held;
}

// Built once per degree, outside any timed region.
BenchField& bench_field(int degree) {
  static std::mutex guard;
  static std::map<int, std::unique_ptr<BenchField>> fields;
  std::lock_guard<std::mutex> lock(guard);
  auto& slot = fields[degree];
  if (!slot) {
    FieldCoefficients f = random_coefficients(degree);
    ClassicVWField acceleration_baseline(f.C, f.S, degree, degree);
    ClassicVWJacobianField jacobian_baseline(f.C, f.S, degree, degree);
    velmaris::Harmonics field(std::move(f.C), std::move(f.S), degree, degree);
    auto model = velmaris::make_function_model(field);
    slot.reset(new BenchField{std::move(field), std::move(acceleration_baseline),
                              std::move(jacobian_baseline), std::move(model)});
  }
  return *slot;
}

BatchSetup& batch_setup(int degree, int thread_count) {
  static std::mutex guard;
  static std::map<std::pair<int, int>, std::unique_ptr<BatchSetup>> setups;
  std::lock_guard<std::mutex> lock(guard);
  auto& slot = setups[{degree, thread_count}];
  if (!slot)
    slot = std::make_unique<BatchSetup>(bench_field(degree).field, batch_point_count, thread_count);
  return *slot;
}

int degree_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// One evaluation per iteration, at the next point of the ring.
template <class Evaluate>
void per_point(benchmark::State& state, Evaluate&& evaluate) {
  int i = 0;
  for (auto _ : state) {
    evaluate(i);
    benchmark::ClobberMemory();
    i = (i + 1) & (point_count - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// One four-lane operation per iteration, at the next four points of the ring.
template <class Evaluate>
void per_four_points(benchmark::State& state, Evaluate&& evaluate) {
  const int groups = point_count / 4;
  int g = 0;
  for (auto _ : state) {
    evaluate(g);
    benchmark::ClobberMemory();
    g = g + 1 == groups ? 0 : g + 1;
  }
  state.SetItemsProcessed(4 * state.iterations());
}

void analytic_acceleration(benchmark::State& state) {
  BenchField& f = bench_field(degree_of(state));
  per_point(state, [&](int i) {
    Eigen::Vector3d a = f.acceleration_baseline.acceleration(inputs().positions[i].data());
    benchmark::DoNotOptimize(a);
  });
}

void analytic_acceleration_fresh_factors(benchmark::State& state) {
  BenchField& f = bench_field(degree_of(state));
  per_point(state, [&](int i) {
    Eigen::Vector3d a =
        f.acceleration_baseline.acceleration_fresh_factors(inputs().positions[i].data());
    benchmark::DoNotOptimize(a);
  });
}

void analytic_acceleration_jacobian(benchmark::State& state) {
  BenchField& f = bench_field(degree_of(state));
  double a[3], J[9];
  per_point(state, [&](int i) {
    f.jacobian_baseline.acceleration_with_jacobian(inputs().positions[i].data(), a, J);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(J);
  });
}

// The one-point evaluation at order Order: the acceleration, with its
// Jacobian, with the adjoints.
template <int Order>
void evaluate_point(benchmark::State& state) {
  const BenchField& f = bench_field(degree_of(state));
  per_point(state, [&](int i) {
    auto out = f.field.evaluate_point<Order>(inputs().positions[i].data(),
                                             inputs().multipliers[i].data());
    benchmark::DoNotOptimize(out);
  });
}

// Outputs of the four-lane operations.
struct LaneOutputs {
  std::array<LaneArray<4>, 3> fx, adjoint_gradient;
  std::array<LaneArray<4>, 9> jx, adjoint_hessian;
  LaneMatrixView jx_view() { return {jx.data(), 3, 3, 3}; }
  LaneMatrixView adjoint_hessian_view() { return {adjoint_hessian.data(), 3, 3, 3}; }
};

void evaluate_lanes(benchmark::State& state, bool wide) {
  velmaris::use_wide_registers(wide);
  const DenseConcept& dense = *bench_field(degree_of(state)).model;
  LaneOutputs out;
  per_four_points(state, [&](int g) {
    dense.evaluate_lanes({inputs().position_lanes[g].data()}, {out.fx.data()});
  });
}

void evaluate_jacobian_lanes(benchmark::State& state, bool wide) {
  velmaris::use_wide_registers(wide);
  const DenseConcept& dense = *bench_field(degree_of(state)).model;
  LaneOutputs out;
  per_four_points(state, [&](int g) {
    dense.evaluate_jacobian_lanes({inputs().position_lanes[g].data()}, {out.fx.data()},
                                  out.jx_view());
  });
}

void evaluate_adjoints_lanes(benchmark::State& state, bool wide) {
  velmaris::use_wide_registers(wide);
  const DenseConcept& dense = *bench_field(degree_of(state)).model;
  LaneOutputs out;
  per_four_points(state, [&](int g) {
    dense.evaluate_adjoints_lanes({inputs().position_lanes[g].data()}, {out.fx.data()},
                                  out.jx_view(), {out.adjoint_gradient.data()},
                                  out.adjoint_hessian_view(),
                                  {inputs().multiplier_lanes[g].data()});
  });
}

double thread_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Each benchmark thread runs its own record, all over the one KKT matrix.
// Besides the wall time, each thread's own processor time per point: on a
// machine that other work shares, it tells whether two threads slow each
// other down (locks, shared cache lines, shared cores) or are merely waiting
// for a processor.
// `wide`: eight points per register where the processor has AVX-512 (else
// the same as AVX2); otherwise the four-lane AVX2 path, forced. Each batch
// benchmark sets its path itself, so that the random interleaving of the
// repetitions may put them in any order.
template <class Operation>
void batch(benchmark::State& state, bool wide, Operation&& operation) {
  velmaris::use_wide_registers(wide);
  BatchSetup& s = batch_setup(degree_of(state), state.threads());
  const ASSET::BatchIndexRecord& record = s.records[state.thread_index()];
  const double cpu_start = thread_cpu_seconds();
  for (auto _ : state) {
    operation(s, record);
    benchmark::ClobberMemory();
  }
  const double points = static_cast<double>(record.point_count) * state.iterations();
  state.SetItemsProcessed(static_cast<std::int64_t>(points));
  state.counters["cpu_ns_per_point"] = benchmark::Counter(
      1e9 * (thread_cpu_seconds() - cpu_start) / points, benchmark::Counter::kAvgThreads);
}

template <class T>
VectorView<T> view(std::vector<T>& v) {
  return {v.data(), static_cast<std::int64_t>(v.size())};
}
template <class T>
VectorView<const T> const_view(const std::vector<T>& v) {
  return {v.data(), static_cast<std::int64_t>(v.size())};
}

void batch_value(benchmark::State& state, bool wide) {
  batch(state, wide, [](BatchSetup& s, const ASSET::BatchIndexRecord& record) {
    s.solver().batch_value(const_view(s.X), view(s.FX), record);
  });
}

void batch_value_jacobian(benchmark::State& state, bool wide) {
  batch(state, wide, [](BatchSetup& s, const ASSET::BatchIndexRecord& record) {
    s.solver().batch_value_jacobian(const_view(s.X), view(s.FX), s.kkt, const_view(s.locations),
                                    const_view(s.lock_index), s.mutexes, record);
  });
}

void batch_value_gradient_jacobian_hessian(benchmark::State& state, bool wide) {
  batch(state, wide, [](BatchSetup& s, const ASSET::BatchIndexRecord& record) {
    s.solver().batch_value_gradient_jacobian_hessian(
        const_view(s.X), const_view(s.L), view(s.FX), view(s.AGX), s.kkt,
        const_view(s.locations), const_view(s.lock_index), s.mutexes, record);
  });
}

// A baseline that disagrees with the product would make every ratio
// meaningless, so refuse to time anything unless they agree everywhere.
bool baselines_agree() {
  constexpr double tolerance = 1e-12;
  bool ok = true;
  const auto report = [&](const char* what, int degree, double worst) {
    const bool agrees = worst <= tolerance;
    std::fprintf(stderr, "%s %s at degree %2d: worst relative difference %.3g over %d points\n",
                 what, agrees ? "agrees" : "DISAGREES", degree, worst, point_count);
    ok = ok && agrees;
  };
  for (int degree : degrees) {
    BenchField& f = bench_field(degree);
    double worst_a = 0.0, worst_fresh = 0.0, worst_aj = 0.0, worst_j = 0.0;
    for (const auto& p : inputs().positions) {
      double a_baseline[3], J_baseline[9];
      const auto product = f.field.evaluate_point<2>(p.data());
      f.jacobian_baseline.acceleration_with_jacobian(p.data(), a_baseline, J_baseline);
      const Eigen::Map<const Eigen::Vector3d> a_product(product.acceleration());
      const Eigen::Map<const Eigen::Matrix3d> J_product(product.jacobian());
      const double a_scale = a_product.norm(), J_scale = J_product.norm();
      worst_a = std::max(
          worst_a, (f.acceleration_baseline.acceleration(p.data()) - a_product).norm() / a_scale);
      worst_fresh = std::max(
          worst_fresh,
          (f.acceleration_baseline.acceleration_fresh_factors(p.data()) - a_product).norm() /
              a_scale);
      worst_aj = std::max(
          worst_aj, (Eigen::Map<const Eigen::Vector3d>(a_baseline) - a_product).norm() / a_scale);
      worst_j = std::max(
          worst_j, (Eigen::Map<const Eigen::Matrix3d>(J_baseline) - J_product).norm() / J_scale);
    }
    report("analytic acceleration", degree, worst_a);
    report("analytic acceleration, factors recomputed", degree, worst_fresh);
    report("analytic acceleration+Jacobian: acceleration", degree, worst_aj);
    report("analytic acceleration+Jacobian: Jacobian", degree, worst_j);
  }
  return ok;
}

void register_all() {
  using Fn = void (*)(benchmark::State&);
  const std::pair<const char*, Fn> per_point_cases[] = {
      {"analytic_acceleration", analytic_acceleration},
      {"analytic_acceleration_fresh_factors", analytic_acceleration_fresh_factors},
      {"analytic_acceleration_jacobian", analytic_acceleration_jacobian},
      {"acceleration", evaluate_point<1>},
      {"acceleration_with_jacobian", evaluate_point<2>},
      {"acceleration_with_adjoints", evaluate_point<3>},
  };
  // The four-lane operations of the dense interface and the batch operations,
  // each at full width and with the AVX2 path forced.
  using WidthFn = void (*)(benchmark::State&, bool);
  const std::pair<const char*, WidthFn> lane_cases[] = {
      {"evaluate_lanes", evaluate_lanes},
      {"evaluate_jacobian_lanes", evaluate_jacobian_lanes},
      {"evaluate_adjoints_lanes", evaluate_adjoints_lanes},
  };
  const std::pair<const char*, WidthFn> batch_cases[] = {
      {"batch_value", batch_value},
      {"batch_value_jacobian", batch_value_jacobian},
      {"batch_value_gradient_jacobian_hessian", batch_value_gradient_jacobian_hessian},
  };
  for (int degree : degrees) {
    for (const auto& c : per_point_cases)
      benchmark::RegisterBenchmark(c.first, c.second)->ArgName("degree")->Arg(degree)->UseRealTime();
    for (const auto& c : lane_cases)
      for (const bool wide : {true, false}) {
        const std::string name = wide ? std::string(c.first) : c.first + forced_avx2_suffix;
        benchmark::RegisterBenchmark(name.c_str(), c.second, wide)
            ->ArgName("degree")
            ->Arg(degree)
            ->UseRealTime();
      }
    for (const auto& c : batch_cases)
      for (const bool wide : {true, false}) {
        const std::string name = wide ? std::string(c.first) : c.first + forced_avx2_suffix;
        benchmark::RegisterBenchmark(name.c_str(), c.second, wide)
            ->ArgName("degree")
            ->Arg(degree)
            ->Threads(1)
            ->Threads(2)
            ->UseRealTime();
      }
  }
}

}  // namespace
}  // namespace velmaris_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!velmaris_bench::baselines_agree()) return 1;
  velmaris_bench::register_all();
  velmaris_bench::SpeedTableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  velmaris_bench::print_speed_table(reporter.measurements(), stdout);
  velmaris_bench::print_width_comparison(reporter.measurements(), stdout);
  velmaris_bench::print_arithmetic_floor(reporter.measurements(), stdout);
  benchmark::Shutdown();
  return 0;
}
