// Time per point of a fitted field against the exact degree-150 series, at
// orders 1 (acceleration), 2 (with Jacobian) and 3 (with adjoints), one
// thread. The fit is synthetic, random coefficients in the Earth case's
// layout sizes (p = 14, eight layers, 30 to 60 cells per face edge, the
// layers sharing one 583 MB array): its speed depends on the sizes, not on
// the values. Points lie in the Earth case's shell, 200 to 2000 km up:
//   - scattered: a ring of 1024 random points, so nearly every point reads a
//     cell that is not in any cache;
//   - clustered: 1024 points within a patch of a few cells, as a phase's
//     nodes along an arc read them.
// The run ends with the ratios, exact over fitted, and the exact degree-2
// series for scale. Repeat it (--benchmark_repetitions) for medians.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_inputs.hpp"
#include "evaluation/harmonics.hpp"
#include "fitted/fitted_potential.hpp"
#include "speed_table.hpp"

namespace velmaris_bench {
namespace {

constexpr int fit_degree = 14;
constexpr double earth_radius_km = 6378.1363;
const double shell_low = 1.0 + 200.0 / earth_radius_km;
const double shell_high = 1.0 + 2000.0 / earth_radius_km;

velmaris::Harmonics field_of_degree(int degree) {
  FieldCoefficients c = random_coefficients(degree);
  return velmaris::Harmonics(std::move(c.C), std::move(c.S), degree, degree);
}

// The synthetic fit and what its cells view.
struct SyntheticFit {
  std::vector<double> layer_s;
  std::vector<std::int64_t> layer_cells{60, 52, 46, 41, 37, 34, 32, 30};
  std::vector<std::int64_t> layer_first_cell;
  std::vector<double> coefficients;
  std::unique_ptr<velmaris::FittedPotential> potential;

  SyntheticFit() {
    const std::size_t layers = layer_cells.size();
    for (std::size_t l = 0; l <= layers; ++l)
      layer_s.push_back(1.0 / (shell_low + (shell_high - shell_low) * double(l) / double(layers)));
    layer_first_cell.assign(layers, 0);
    const std::int64_t cells = 6 * layer_cells[0] * layer_cells[0];
    const std::int64_t per_cell = std::int64_t(fit_degree + 1) * (fit_degree + 1) * (fit_degree + 1);
    coefficients.resize(static_cast<std::size_t>(cells * per_cell));
    std::mt19937_64 rng(1414);
    std::uniform_real_distribution<double> uniform(-1e-9, 1e-9);
    for (double& c : coefficients) c = uniform(rng);
    const velmaris::FittedCells view{layer_s.data(), layer_cells.data(), layer_first_cell.data(),
                                     std::int64_t(layers), coefficients.data(), cells, fit_degree};
    potential = std::make_unique<velmaris::FittedPotential>(view, field_of_degree(2),
                                                            field_of_degree(150));
  }
};

SyntheticFit& synthetic_fit() {
  static SyntheticFit fit;
  return fit;
}

const velmaris::Harmonics& exact_field(int degree) {
  static std::map<int, velmaris::Harmonics> fields;
  auto found = fields.find(degree);
  if (found == fields.end()) found = fields.emplace(degree, field_of_degree(degree)).first;
  return found->second;
}

using Ring = std::vector<std::array<double, 3>>;

Ring shell_points(bool clustered) {
  std::mt19937_64 rng(clustered ? 22 : 11);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::array<double, 3> centre{0.48, -0.61, 0.63};
  Ring ring;
  for (int i = 0; i < point_count; ++i) {
    std::array<double, 3> d;
    double norm = 0.0;
    for (double& v : d) {
      v = clustered ? 0.004 * normal(rng) : normal(rng);
      norm += v * v;
    }
    if (clustered) {
      norm = 0.0;
      for (int k = 0; k < 3; ++k) norm += (d[k] += centre[k]) * d[k];
    }
    const double r = clustered ? 1.0 + 550.0 / earth_radius_km + 0.002 * unit(rng)
                               : shell_low + (shell_high - shell_low) * unit(rng);
    for (double& v : d) v *= r / std::sqrt(norm);
    ring.push_back(d);
  }
  return ring;
}

const Ring& ring(bool clustered) {
  static const Ring scattered = shell_points(false), near = shell_points(true);
  return clustered ? near : scattered;
}

template <int Order, class Field>
void per_point(benchmark::State& state, const Field& field, const Ring& points) {
  const double multipliers[3] = {0.3, -0.7, 0.5};
  int i = 0;
  for (auto _ : state) {
    auto out = field.template evaluate_point<Order>(points[i].data(), multipliers);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (point_count - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

template <int Order>
void exact(benchmark::State& state) {
  per_point<Order>(state, exact_field(static_cast<int>(state.range(0))), ring(false));
}

template <int Order>
void fitted(benchmark::State& state) {
  per_point<Order>(state, *synthetic_fit().potential, ring(state.range(0) != 0));
}

// ns per point of each run, by name; medians when repeated.
class PerPointReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool repeated = run.repetitions > 1;
      if (repeated && !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
        continue;
      if (run.iterations == 0) continue;
      ns_[run.run_name.str()] = run.GetAdjustedRealTime();  // the time unit is ns
    }
  }
  double ns(const std::string& name) const {
    for (const auto& [key, value] : ns_)
      if (key.rfind(name, 0) == 0) return value;
    return NAN;
  }

 private:
  std::map<std::string, double> ns_;
};

void print_ratios(const PerPointReporter& r) {
  std::printf("\nProcessor: %s; one thread, ns per point\n", processor_name().c_str());
  std::printf("%-22s %12s %12s %12s %14s %14s\n", "order", "exact 150", "exact 2", "fitted, scat.",
              "150 / scat.", "150 / clust.");
  const char* names[] = {"acceleration", "with Jacobian", "with adjoints"};
  for (int order = 1; order <= 3; ++order) {
    const std::string o = std::to_string(order);
    const double e150 = r.ns("exact_order" + o + "/degree:150");
    const double e2 = r.ns("exact_order" + o + "/degree:2");
    const double scattered = r.ns("fitted_order" + o + "/clustered:0");
    const double clustered = r.ns("fitted_order" + o + "/clustered:1");
    std::printf("%d %-20s %12.1f %12.1f %12.1f %14.1f %14.1f   (clustered %.1f ns)\n", order,
                names[order - 1], e150, e2, scattered, e150 / scattered, e150 / clustered,
                clustered);
  }
}

void register_all() {
  using Fn = void (*)(benchmark::State&);
  const std::pair<const char*, Fn> exact_cases[] = {
      {"exact_order1", exact<1>}, {"exact_order2", exact<2>}, {"exact_order3", exact<3>}};
  const std::pair<const char*, Fn> fitted_cases[] = {
      {"fitted_order1", fitted<1>}, {"fitted_order2", fitted<2>}, {"fitted_order3", fitted<3>}};
  for (const auto& c : exact_cases)
    benchmark::RegisterBenchmark(c.first, c.second)->ArgName("degree")->Arg(2)->Arg(150);
  for (const auto& c : fitted_cases)
    benchmark::RegisterBenchmark(c.first, c.second)->ArgName("clustered")->Arg(0)->Arg(1);
}

}  // namespace
}  // namespace velmaris_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  velmaris_bench::register_all();
  velmaris_bench::PerPointReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  velmaris_bench::print_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}
