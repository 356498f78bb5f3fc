// Throughput of batch_value_gradient_jacobian_hessian as the solver uses it:
// 10,000 points adding into one KKT matrix under per-column mutexes, from
// one thread, or from two threads that each take half the points and share
// some of their variables. Reported in points per second of wall time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include "harmonics_model.hpp"

namespace {

using ASSET::BatchIndexRecord;
using ASSET::ColumnMutexes;
using ASSET::KktMatrix;
using velmaris::VectorView;

// Divisible by 1 and 2, so in the two-thread split each thread's share is 5,000 points and every
// point is covered.
constexpr int point_count = 10000;

// Degrees 0 and 1 stay zero, as does S(n, 0). Each other coefficient is normal with sigma = 1e-5 /
// n^2, so at n = 2 sigma is 2.5e-6. The draw for C(2, 0) is overwritten afterwards. This call
// consumes draws from the caller's generator, so the states drawn after it depend on the degree as
// well as the seed.
velmaris::Harmonics kaula_field(int degree, std::mt19937_64& rng) {
  std::normal_distribution<double> normal;
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(degree + 1, degree + 1);
  Eigen::MatrixXd S = Eigen::MatrixXd::Zero(degree + 1, degree + 1);
  for (int n = 2; n <= degree; ++n)
    for (int m = 0; m <= n; ++m) {
      C(n, m) = 1e-5 / (double(n) * n) * normal(rng);
      if (m > 0) S(n, m) = 1e-5 / (double(n) * n) * normal(rng);
    }
  C(2, 0) = -4.84e-4;
  return velmaris::Harmonics(std::move(C), std::move(S), degree, degree);
}

// contiguous is 1 when the three indices are consecutive and 2 when y comes from another state. It
// is passed on as input_contiguous.
struct Point {
  std::int32_t inputs[3];
  std::int32_t contiguous;
};

// A trajectory of 10,000 states (x, y, z, vx, vy, vz). Point p reads the
// position of state p, except that every eighth point takes its y from the
// state half a trajectory away: those variables are then read by two points
// that run on different threads in the two-thread split.
struct Setup {
  std::shared_ptr<ASSET::GenericFunction<-1, -1>::Concept> model;
  std::vector<double> X, L, FX, AGX;
  std::vector<BatchIndexRecord> records;  // one per thread
  std::vector<std::int32_t> locations;
  std::vector<std::int32_t> lock_index;
  ColumnMutexes mutexes;
  KktMatrix kkt;

  Setup(int degree, int thread_count) {
    // The seed depends only on the degree, so the one- and two-thread runs of one degree evaluate
    // the same data.
    std::mt19937_64 rng(7 + degree);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    model = velmaris::make_function_model(kaula_field(degree, rng));

    const int state_count = point_count;
    X.resize(6 * state_count);
    for (int s = 0; s < state_count; ++s) {
      Eigen::Vector3d r(unit(rng), unit(rng), unit(rng));
      // unit + 1 lies in [0, 2], so the radius lies in [1.1, 5.1].
      r = (1.1 + 2.0 * (unit(rng) + 1.0)) * r.normalized();
      for (int k = 0; k < 3; ++k) X[6 * s + k] = r[k];
      // Points read only offsets 0 to 2 of a state, so these velocity slots are filled but never
      // read.
      for (int k = 3; k < 6; ++k) X[6 * s + k] = unit(rng);
    }
    L.resize(3 * point_count);
    for (double& l : L) l = unit(rng);
    FX.assign(3 * point_count, 0.0);
    AGX.assign(3 * point_count, 0.0);

    std::vector<Point> points(point_count);
    for (int p = 0; p < point_count; ++p) {
      const std::int32_t base = 6 * p;
      // Example with 10,000 points: p = 7 takes y from state 5007, and p = 5007 (5007 % 8 = 7)
      // takes it from state 7. Thread 0 holds p = 7 and thread 1 holds p = 5007, so columns 43 and
      // 30043 are written from both threads.
      if (p % 8 == 7) {
        const std::int32_t other = 6 * ((p + point_count / 2) % point_count);
        points[p] = {{base, other + 1, base + 2}, 2};
      } else {
        points[p] = {{base, base + 1, base + 2}, 1};
      }
    }

    const int share = point_count / thread_count;
    // Room for 15 pattern entries per point across all records. counter counts how many have been
    // written.
    std::vector<std::int32_t> rows(15 * point_count), columns(15 * point_count);
    std::int32_t counter = 0;
    for (int t = 0; t < thread_count; ++t) {
      BatchIndexRecord record;
      record.point_count = share;
      record.input_indices.resize(3, share);
      record.multiplier_indices.resize(3, share);
      record.input_contiguous.resize(share);
      // Multiplier indices 3p .. 3p + 2 are always consecutive, hence all ones.
      record.multiplier_contiguous.setOnes(share);
      record.output_offsets.resize(share);
      record.gradient_offsets.resize(share);
      for (int q = 0; q < share; ++q) {
        const int p = t * share + q;
        for (int k = 0; k < 3; ++k) {
          record.input_indices(k, q) = points[p].inputs[k];
          record.multiplier_indices(k, q) = 3 * p + k;
        }
        record.input_contiguous[q] = points[p].contiguous;
        record.output_offsets[q] = 3 * p;
        record.gradient_offsets[q] = 3 * p;
      }
      // counter carries over between records, so every thread's entries land in one array and
      // counter ends as the total entry count.
      model->fill_kkt_pattern({rows.data(), 15 * point_count}, {columns.data(), 15 * point_count},
                              counter, static_cast<std::int32_t>(X.size()), true, true, record);
      records.push_back(std::move(record));
    }

    // 60,000 variables plus 30,000 multipliers: 90,000.
    const auto dimension = static_cast<std::int32_t>(X.size() + L.size());
    std::vector<Eigen::Triplet<double, std::int32_t>> triplets;
    // Values are zero because only the pattern matters here. setFromTriplets sums duplicate
    // entries into one slot.
    for (std::int32_t e = 0; e < counter; ++e) triplets.emplace_back(rows[e], columns[e], 0.0);
    kkt.resize(dimension, dimension);
    kkt.setFromTriplets(triplets.begin(), triplets.end());
    // Compressed storage makes outerIndexPtr and innerIndexPtr a plain column layout with sorted
    // rows, which the lower_bound below needs.
    kkt.makeCompressed();
    locations.resize(counter);
    for (std::int32_t e = 0; e < counter; ++e) {
      const std::int32_t* inner = kkt.innerIndexPtr();
      const std::int32_t* begin = inner + kkt.outerIndexPtr()[columns[e]];
      const std::int32_t* end = inner + kkt.outerIndexPtr()[columns[e] + 1];
      // Finds entry e's row within its column, giving its index into the value array. Duplicate
      // entries get the same index.
      locations[e] = static_cast<std::int32_t>(std::lower_bound(begin, end, rows[e]) - inner);
    }

    // One mutex per variable column.
    lock_index.resize(X.size());
    for (std::size_t v = 0; v < X.size(); ++v) lock_index[v] = static_cast<std::int32_t>(v);
    mutexes = ColumnMutexes(X.size());
  }
};

// One Setup per (degree, threads), built on first use. In a two-thread run both threads call this
// at once; the mutex ensures one builds and both get the same object. unique_ptr keeps its address
// fixed as the map grows.
Setup& setup(int degree, int thread_count) {
  static std::mutex guard;
  static std::map<std::pair<int, int>, std::unique_ptr<Setup>> setups;
  std::lock_guard<std::mutex> lock(guard);
  auto& slot = setups[{degree, thread_count}];
  if (!slot) slot = std::make_unique<Setup>(degree, thread_count);
  return *slot;
}

// Each benchmark thread runs its own record over the shared matrix.
void batch_value_gradient_jacobian_hessian(benchmark::State& state) {
  const int degree = static_cast<int>(state.range(0));
  Setup& s = setup(degree, state.threads());
  const ASSET::SolverConstraintSpec::Concept& solver = *s.model;
  // records has one entry per thread, so thread_index() is always in range.
  const BatchIndexRecord& record = s.records[state.thread_index()];
  const VectorView<const double> X{s.X.data(), static_cast<std::int64_t>(s.X.size())};
  const VectorView<const double> L{s.L.data(), static_cast<std::int64_t>(s.L.size())};
  const VectorView<double> FX{s.FX.data(), static_cast<std::int64_t>(s.FX.size())};
  const VectorView<double> AGX{s.AGX.data(), static_cast<std::int64_t>(s.AGX.size())};
  const VectorView<const std::int32_t> locations{s.locations.data(),
                                                 static_cast<std::int64_t>(s.locations.size())};
  const VectorView<const std::int32_t> locks{s.lock_index.data(),
                                             static_cast<std::int64_t>(s.lock_index.size())};
  // FX, AGX and the matrix values are not reset between iterations, so they accumulate; only the
  // time is used.
  for (auto _ : state) {
    solver.batch_value_gradient_jacobian_hessian(X, L, FX, AGX, s.kkt, locations, locks,
                                                 s.mutexes, record);
    // Makes the writes through the views count as observable, so the call cannot be dropped.
    benchmark::ClobberMemory();
  }
  // kIsRate divides by the elapsed time, which is wall time here. Each thread counts its own share
  // of points, and the library sums counters across threads.
  state.counters["points_per_second"] = benchmark::Counter(
      static_cast<double>(record.point_count) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.SetLabel("degree=order=" + std::to_string(degree) + ", " +
                 std::to_string(state.threads()) + " thread(s), 10000 points");
}

// Four runs: degrees 8 and 20, each from one and two threads. Times are taken on the wall clock,
// so two threads show combined throughput.
BENCHMARK(batch_value_gradient_jacobian_hessian)
    ->Arg(8)
    ->Arg(20)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
