// The batch operations of a fitted field's models: values, adjoint gradients
// and KKT entries are the one-point results of the same model, point by
// point, in a batch whose points lie inside and outside the shell; and
// several threads adding into one KKT matrix, each over its share of the
// points, give what one thread gives.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"
#include "bit_comparison.hpp"
#include "fitted_fixtures.hpp"
#include "operation_thread.hpp"

namespace velmaris_test {
namespace {

struct FittedCase {
  ModelKind kind;
  Op op;
};

std::string fitted_case_name(const testing::TestParamInfo<FittedCase>& info) {
  return std::string(info.param.kind == ModelKind::function ? "Function_" : "Constraint_") +
         op_name(info.param.op);
}

std::vector<FittedCase> all_fitted_cases() {
  std::vector<FittedCase> cases;
  for (ModelKind kind : {ModelKind::function, ModelKind::constraint})
    for (Op op : all_ops) cases.push_back({kind, op});
  return cases;
}

class FittedBatch : public testing::TestWithParam<FittedCase> {};

INSTANTIATE_TEST_SUITE_P(AllOperations, FittedBatch, testing::ValuesIn(all_fitted_cases()),
                         fitted_case_name);

// The value and adjoint gradient a point's reference gives for `op`.
const Eigen::Vector3d& value_of(const PointReference& r, Op op) {
  if (op == Op::value) return r.value;
  return op == Op::value_gradient_jacobian_hessian ? r.value3 : r.value2;
}
const Eigen::Vector3d& gradient_of(const PointReference& r, Op op) {
  return op == Op::value_gradient_jacobian_hessian ? r.gradient3 : r.gradient2;
}

TEST_P(FittedBatch, EveryOutputIsTheOnePointResult) {
  const FittedCase c = GetParam();
  Rng rng(2811);
  const FittedFile file(rng, "batch_" + std::to_string(static_cast<int>(c.op)) +
                                 (c.kind == ModelKind::function ? "f" : "c"));
  const velmaris::FittedField field = file.field();
  const Models models = make_models(field, c.kind);
  const Batch b = make_batch(rng, {600});
  const std::vector<PointReference> refs = references(models.dense(), b);
  int inside = 0;
  for (std::size_t p = 0; p < b.points.size(); ++p)
    inside += field.potential().inside(b.position(p).data());
  // Both paths, inside and outside the shell, in one batch.
  ASSERT_GT(inside, 60);
  ASSERT_LT(inside, 540);

  Workspace w = make_workspace(models.solver(), b, false,
                               [](std::int32_t k) { return 0.25 * (k % 89) - 2.0; });
  const auto expected = expected_kkt(w.system.kkt, b, refs, kkt_terms_of(c.op));
  run_operation(models.solver(), c.op, b, w);
  expect_kkt_values(w.system.kkt, expected);
  for (std::size_t p = 0; p < b.points.size(); ++p) {
    const PointLayout& point = b.points[p];
    EXPECT_TRUE(same_bits(&w.FX[point.output_offset], value_of(refs[p], c.op).data(), 3))
        << "value of point " << p;
    if (writes_gradient(c.op)) {
      EXPECT_TRUE(same_bits(&w.AGX[point.gradient_offset], gradient_of(refs[p], c.op).data(), 3))
          << "gradient of point " << p;
    }
  }
  expect_all_mutexes_free(w.mutexes);
}

// Paired sharing (no stored value gets more than two additions), so the
// threads' sums equal one thread's to the bit.
TEST(FittedBatchThreads, ManyThreadsOnOneKktMatrixGiveOneThreadsResult) {
  Rng rng(2812);
  const FittedFile file(rng, "threads");
  const Models models = make_models(file.field(), ModelKind::constraint);
  const Batch b = make_batch(rng, {1200});
  for (Op op : kkt_ops) {
    SCOPED_TRACE(op_name(op));
    Workspace single = make_workspace(models.solver(), b);
    run_operation(models.solver(), op, b, single);

    constexpr int thread_count = 4;
    std::vector<BatchIndexRecord> records;
    Pattern pattern;
    std::int32_t counter = 0;
    for (int t = 0; t < thread_count; ++t) {
      std::vector<PointLayout> share;
      for (std::size_t p = t; p < b.points.size(); p += thread_count) share.push_back(b.points[p]);
      records.push_back(make_record(share));
      append_pattern(models.solver(), records.back(), b.row_offset(), pattern, counter);
    }
    KktSystem system = assemble_kkt(pattern, b.kkt_dimension());
    ColumnMutexes mutexes(b.mutex_count);
    std::vector<double> FX(b.value_size, untouched), AGX(b.value_size, untouched);
    std::atomic<bool> go{false};
    std::vector<std::unique_ptr<OperationThread>> threads;
    for (int t = 0; t < thread_count; ++t)
      threads.push_back(std::make_unique<OperationThread>([&, t] {
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        run_operation(models.solver(), op, b, records[t], FX, AGX, system, mutexes);
      }));
    go.store(true, std::memory_order_release);
    for (auto& thread : threads) thread->join();

    EXPECT_TRUE(same_bits(FX.data(), single.FX.data(), b.value_size));
    EXPECT_TRUE(same_bits(AGX.data(), single.AGX.data(), b.value_size));
    std::map<std::pair<std::int32_t, std::int32_t>, double> sums;
    for (int col = 0; col < single.system.kkt.outerSize(); ++col)
      for (KktMatrix::InnerIterator it(single.system.kkt, col); it; ++it)
        sums[{it.row(), col}] = it.value();
    expect_kkt_values(system.kkt, sums);
    expect_all_mutexes_free(mutexes);
  }
}

}  // namespace
}  // namespace velmaris_test
