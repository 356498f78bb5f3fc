// KKT entries of the batch operations: every Jacobian and adjoint-Hessian
// entry lands at the (row, column) its pattern entry names, added to what the
// matrix held, with repeated (row, column) pairs summing into one value.

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"

namespace velmaris_test {
namespace {

struct KktCase {
  ModelKind kind;
  Op op;
  bool jacobian_unlocked;
};

std::string kkt_case_name(const testing::TestParamInfo<KktCase>& info) {
  std::string name = info.param.kind == ModelKind::function ? "Function_" : "Constraint_";
  name += op_name(info.param.op);
  name += info.param.jacobian_unlocked ? "_JacobianUnlocked" : "_Locked";
  return name;
}

std::vector<KktCase> all_kkt_cases() {
  std::vector<KktCase> cases;
  for (ModelKind kind : {ModelKind::function, ModelKind::constraint})
    for (Op op : kkt_ops)
      for (bool unlocked : {false, true}) cases.push_back({kind, op, unlocked});
  return cases;
}

class BatchKkt : public testing::TestWithParam<KktCase> {};

INSTANTIATE_TEST_SUITE_P(AllOperations, BatchKkt, testing::ValuesIn(all_kkt_cases()),
                         kkt_case_name);

// A realistic batch: shared variables, non-contiguous gathers, constraint
// numbers and offsets out of point order, stored values starting nonzero.
// One thread adds point by point in layout order, so the sums are exact.
TEST_P(BatchKkt, AddsEveryEntryAtItsPatternPosition) {
  const KktCase c = GetParam();
  Rng rng(201);
  const Harmonics field = random_field(rng, 8, 8);
  const Models models = make_models(field, c.kind);
  const Batch b = make_batch(rng, {1000});
  const BatchMix mix = mix_of(b);
  ASSERT_GT(mix.non_contiguous_inputs, 100);
  ASSERT_GT(mix.non_contiguous_multipliers, 100);
  ASSERT_GT(mix.shared_variables, 100);
  const std::vector<PointReference> refs = references(models.dense(), b);

  // Values k/4 - 3 are exact and differ per stored entry.
  Workspace w = make_workspace(models.solver(), b, c.jacobian_unlocked,
                               [](std::int32_t k) { return 0.25 * (k % 97) - 3.0; });
  const auto expected = expected_kkt(w.system.kkt, b, refs, kkt_terms_of(c.op));
  run_operation(models.solver(), c.op, b, w);
  expect_kkt_values(w.system.kkt, expected);
  expect_all_mutexes_free(w.mutexes);
}

// Nothing is ever cleared: a second call adds the same entries again.
TEST_P(BatchKkt, SecondCallAddsAgain) {
  const KktCase c = GetParam();
  Rng rng(202);
  const Harmonics field = random_field(rng, 6, 4);
  const Models models = make_models(field, c.kind);
  const Batch b = make_batch(rng, {200});
  const std::vector<PointReference> refs = references(models.dense(), b);

  Workspace w = make_workspace(models.solver(), b, c.jacobian_unlocked);
  run_operation(models.solver(), c.op, b, w);
  const auto expected = expected_kkt(w.system.kkt, b, refs, kkt_terms_of(c.op));
  run_operation(models.solver(), c.op, b, w);
  expect_kkt_values(w.system.kkt, expected);
}

// Hand-checked positions for one point whose inputs name variables 4, 1, 7
// (not contiguous) and whose multipliers are 2, 0, 1: every entry alone in
// its stored value, so each stored value is exactly one Jacobian or Hessian
// element, and ops 3 and 4 leave the Hessian positions as they were.
TEST_P(BatchKkt, OnePointEntriesByHand) {
  const KktCase c = GetParam();
  Rng rng(203);
  const Models models = make_models(random_field(rng, 5, 5), c.kind);
  Batch b;
  b.X = {0, 1.5, 0, 0, -0.75, 0, 0, 2.25};
  b.L = {0.5, -1.25, 2.0};
  b.points = {PointLayout{{4, 1, 7}, {2, 0, 1}, 2, 2, 0, 0}};
  b.lock_index = {-1, 0, -1, -1, 1, -1, -1, 2};
  b.mutex_count = 3;
  b.value_size = 3;
  const std::int32_t a = b.row_offset();  // 8

  Workspace w = make_workspace(models.solver(), b, c.jacobian_unlocked);
  ASSERT_EQ(w.system.kkt.nonZeros(), 15);
  run_operation(models.solver(), c.op, b, w);

  const PointReference r = reference_at(models.dense(), {-0.75, 1.5, 2.25}, {2.0, 0.5, -1.25});
  const bool hessian = c.op == Op::value_gradient_jacobian_hessian;
  const Eigen::Matrix3d& J = hessian ? r.J3 : r.J2;
  const Eigen::Matrix3d H = hessian ? r.H3 : Eigen::Matrix3d::Zero();
  const std::int32_t in[3] = {4, 1, 7};
  const std::int32_t row_of_output[3] = {a + 2, a + 0, a + 1};
  const KktMatrix& kkt = w.system.kkt;
  for (int col = 0; col < 3; ++col) {
    for (int row = col; row < 3; ++row) EXPECT_EQ(kkt.coeff(in[row], in[col]), H(row, col));
    for (int out = 0; out < 3; ++out)
      EXPECT_EQ(kkt.coeff(row_of_output[out], in[col]), J(out, col));
  }
}

}  // namespace
}  // namespace velmaris_test
