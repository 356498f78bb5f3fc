// Several threads, each with its own index record over a share of the points,
// adding into one KKT matrix under per-column mutexes, as the solver runs its
// batches. The result must equal one thread running all the points.
//
// Exactness: a stored value that receives at most two additions starts at 0,
// and 0 + u + v rounds the same whichever of u, v comes first. The "paired"
// batches let no variable be read by more than two points and name no
// variable twice within a point, so every stored value has at most two
// contributions and the threaded sums must equal the single-thread sums bit
// for bit. The "crowded" batches share a few variables among many points
// (and name some variables twice in a point), so the order of additions into
// those columns varies from run to run; there the sums must agree within the
// rounding bound of their contributions, which is far smaller than any one
// contribution that a lost or torn update would drop.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"
#include "operation_thread.hpp"

namespace velmaris_test {
namespace {

enum class Sharing { paired, crowded };

struct ThreadCase {
  Sharing sharing;
  Op op;
  bool jacobian_unlocked;
};

std::string thread_case_name(const testing::TestParamInfo<ThreadCase>& info) {
  return std::string(info.param.sharing == Sharing::paired ? "Paired_" : "Crowded_") +
         op_name(info.param.op) + (info.param.jacobian_unlocked ? "_JacobianUnlocked" : "_Locked");
}

std::vector<ThreadCase> all_thread_cases() {
  std::vector<ThreadCase> cases;
  for (Sharing sharing : {Sharing::paired, Sharing::crowded})
    for (Op op : kkt_ops)
      for (bool unlocked : {false, true}) cases.push_back({sharing, op, unlocked});
  return cases;
}

BatchShape shape_of(Sharing sharing) {
  BatchShape shape;
  if (sharing == Sharing::paired) {
    shape.point_count = 1500;
  } else {
    shape.point_count = 600;
    shape.max_uses = 4;
    shape.hub_count = 3;
    shape.duplicate_share = 0.1;
  }
  return shape;
}

// The solver's split: thread t takes points t, t + T, t + 2T, ..., so that
// neighbouring points, which share variables most, run on different threads.
struct ThreadedRun {
  std::vector<BatchIndexRecord> records;
  KktSystem system;
  ColumnMutexes mutexes;
  std::vector<double> FX;
  std::vector<double> AGX;
};

std::unique_ptr<ThreadedRun> run_threaded(const SolverConcept& solver, const Batch& b, Op op,
                                          bool jacobian_unlocked, int thread_count) {
  auto run = std::make_unique<ThreadedRun>();
  Pattern pattern;
  std::int32_t counter = 0;
  for (int t = 0; t < thread_count; ++t) {
    std::vector<PointLayout> share;
    for (std::size_t p = t; p < b.points.size(); p += thread_count) share.push_back(b.points[p]);
    run->records.push_back(make_record(share, jacobian_unlocked));
    append_pattern(solver, run->records.back(), b.row_offset(), pattern, counter);
  }
  run->system = assemble_kkt(pattern, b.kkt_dimension());
  run->mutexes = ColumnMutexes(b.mutex_count);
  run->FX.assign(b.value_size, untouched);
  run->AGX.assign(b.value_size, untouched);

  // Released together, so that the threads overlap as much as they can.
  std::atomic<bool> go{false};
  std::vector<std::unique_ptr<OperationThread>> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.push_back(std::make_unique<OperationThread>([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      run_operation(solver, op, b, run->records[t], run->FX, run->AGX, run->system,
                    run->mutexes);
    }));
  }
  go.store(true, std::memory_order_release);
  for (auto& thread : threads) thread->join();
  return run;
}

// Number of contributions and the sum of their magnitudes per stored value.
struct Spread {
  int count = 0;
  double magnitude = 0.0;
};

std::map<std::pair<std::int32_t, std::int32_t>, Spread> spreads(
    const Batch& b, const std::vector<PointReference>& refs, Op op) {
  std::map<std::pair<std::int32_t, std::int32_t>, Spread> out;
  const bool hessian = op == Op::value_gradient_jacobian_hessian;
  for (std::size_t p = 0; p < b.points.size(); ++p)
    for (const EntryOf& entry : kkt_layout) {
      if (entry.hessian && !hessian) continue;
      const double v = entry.hessian ? refs[p].H3(entry.r, entry.c)
                                     : (hessian ? refs[p].J3 : refs[p].J2)(entry.r, entry.c);
      Spread& s = out[entry_position(b.points[p], entry, b.row_offset())];
      ++s.count;
      s.magnitude += std::abs(v);
    }
  return out;
}

class ThreadedBatch : public testing::TestWithParam<ThreadCase> {};

INSTANTIATE_TEST_SUITE_P(SharedKkt, ThreadedBatch, testing::ValuesIn(all_thread_cases()),
                         thread_case_name);

TEST_P(ThreadedBatch, SumsEqualOneThread) {
  const ThreadCase c = GetParam();
  Rng rng(601);
  const Harmonics field = random_field(rng, 8, 8);
  const Models models = make_models(field);
  const Batch b = make_batch(rng, shape_of(c.sharing));
  const std::vector<PointReference> refs = references(models.dense(), b);
  const auto spread = spreads(b, refs, c.op);

  int most_contributions = 0;
  for (const auto& [at, s] : spread) most_contributions = std::max(most_contributions, s.count);
  std::map<std::int32_t, int> readers;
  for (const PointLayout& point : b.points)
    for (std::int32_t v : {point.inputs[0], point.inputs[1], point.inputs[2]}) ++readers[v];
  int most_readers = 0;
  for (const auto& [v, count] : readers) most_readers = std::max(most_readers, count);
  if (c.sharing == Sharing::paired) {
    ASSERT_LE(most_contributions, 2) << "the batch must keep every stored value to two additions";
  } else {
    ASSERT_GE(most_readers, 20) << "the batch must crowd some columns";
  }

  Workspace single = make_workspace(models.solver(), b, c.jacobian_unlocked);
  run_operation(models.solver(), c.op, b, single);
  expect_kkt_values(single.system.kkt, expected_kkt(make_workspace(models.solver(), b).system.kkt,
                                                    b, refs, kkt_terms_of(c.op)));

  for (int thread_count : {2, 8}) {
    SCOPED_TRACE(testing::Message() << thread_count << " threads");
    const auto threaded = run_threaded(models.solver(), b, c.op, c.jacobian_unlocked,
                                       thread_count);
    EXPECT_EQ(threaded->FX, single.FX);
    EXPECT_EQ(threaded->AGX, single.AGX);

    // The same pairs make the same compressed structure.
    const KktMatrix& one = single.system.kkt;
    const KktMatrix& many = threaded->system.kkt;
    ASSERT_EQ(one.nonZeros(), many.nonZeros());
    ASSERT_TRUE(std::equal(one.outerIndexPtr(), one.outerIndexPtr() + one.outerSize() + 1,
                           many.outerIndexPtr()));
    ASSERT_TRUE(std::equal(one.innerIndexPtr(), one.innerIndexPtr() + one.nonZeros(),
                           many.innerIndexPtr()));

    const double eps = std::numeric_limits<double>::epsilon();
    int mismatches = 0, reordered = 0;
    for (int col = 0; col < one.outerSize(); ++col) {
      for (std::int32_t k = one.outerIndexPtr()[col]; k < one.outerIndexPtr()[col + 1]; ++k) {
        const double want = one.valuePtr()[k];
        const double got = many.valuePtr()[k];
        const auto found = spread.find({one.innerIndexPtr()[k], col});
        const Spread s = found == spread.end() ? Spread{} : found->second;
        const double bound = c.sharing == Sharing::paired || s.count <= 2
                                 ? 0.0
                                 : 2.0 * (s.count - 1) * eps * s.magnitude;
        if (got != want) ++reordered;
        if (!(std::abs(got - want) <= bound) && ++mismatches <= 10)
          ADD_FAILURE() << "KKT (" << one.innerIndexPtr()[k] << ", " << col << ") with "
                        << s.count << " additions: " << got << " expected " << want;
      }
    }
    EXPECT_EQ(mismatches, 0);
    RecordProperty("reordered_sums_" + std::to_string(thread_count), reordered);
    expect_all_mutexes_free(threaded->mutexes);
  }
}

}  // namespace
}  // namespace velmaris_test
