// Values and adjoint gradients of the batch operations against single-point
// evaluations through the dense interface.

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"

namespace velmaris_test {
namespace {

class BatchValues : public testing::TestWithParam<ModelKind> {};

INSTANTIATE_TEST_SUITE_P(BothModels, BatchValues,
                         testing::Values(ModelKind::function, ModelKind::constraint),
                         model_kind_name);

// Each operation evaluates at the order its results need: the values of
// batch_value come from order-1 jets, those of operations 2 to 4 from order
// 2, and operation 5 takes everything from one order-3 evaluation. Each
// matches the single-point evaluation of the same order bit for bit, whether
// a point is evaluated in a group of four or eight or among the last points
// that fill no group. A call of more than one group computes the recursion
// factors once for all of them, each column's as far as its table reaches
// (at degree 100 not every column's).
TEST_P(BatchValues, MatchSinglePointEvaluationsOfTheSameOrder) {
  struct Case {
    int degree;
    int order;
    std::vector<int> point_counts;
  };
  const Case cases[] = {{8, 8, {1, 3, 4, 6, 11, 803}}, {100, 100, {21}}, {100, 6, {21}}};
  Rng rng(101);
  for (const Case& c : cases) {
    const Harmonics field = random_field(rng, c.degree, c.order);
    const Models models = make_models(field, GetParam());
    for (const int point_count : c.point_counts) {
      const Batch b = make_batch(rng, {point_count});
      const std::vector<PointReference> refs = references(models.dense(), b);

      for (Op op : all_ops) {
        SCOPED_TRACE(testing::Message() << op_name(op) << ", degree " << c.degree << ", order "
                                        << c.order << ", " << point_count << " points");
        Workspace w = make_workspace(models.solver(), b);
        const auto kkt = expected_kkt(w.system.kkt, b, refs, kkt_terms_of(op));
        run_operation(models.solver(), op, b, w);
        expect_kkt_values(w.system.kkt, kkt);
        for (std::size_t p = 0; p < b.points.size(); ++p) {
          const PointReference& r = refs[p];
          const Eigen::Vector3d& value = op == Op::value                              ? r.value
                                         : op == Op::value_gradient_jacobian_hessian ? r.value3
                                                                                     : r.value2;
          const Eigen::Vector3d& gradient =
              op == Op::value_gradient_jacobian_hessian ? r.gradient3 : r.gradient2;
          for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(w.FX[b.points[p].output_offset + k], value[k])
                << "point " << p << " k " << k;
            const double agx = w.AGX[b.points[p].gradient_offset + k];
            ASSERT_EQ(agx, writes_gradient(op) ? gradient[k] : untouched)
                << "point " << p << " k " << k;
          }
        }
      }
    }
  }
}

// The orders of evaluation differ, so the values of operations 1, 2 and 5
// agree only to rounding; the adjoint gradients of 2 and 5 likewise, and both
// equal J(x) times the multipliers.
TEST_P(BatchValues, ValuesAndAdjointGradientsOfDifferentOperationsAgreeToRounding) {
  Rng rng(102);
  const Harmonics field = random_field(rng, 12, 9);
  const Models models = make_models(field, GetParam());
  const Batch b = make_batch(rng, {400});

  Workspace w1 = make_workspace(models.solver(), b);
  Workspace w2 = make_workspace(models.solver(), b);
  Workspace w5 = make_workspace(models.solver(), b);
  run_operation(models.solver(), Op::value, b, w1);
  run_operation(models.solver(), Op::value_gradient, b, w2);
  run_operation(models.solver(), Op::value_gradient_jacobian_hessian, b, w5);

  const double eps = std::numeric_limits<double>::epsilon();
  int bitwise_different_gradients = 0;
  for (std::size_t p = 0; p < b.points.size(); ++p) {
    const PointReference r = reference_at(models.dense(), b.position(p), b.multipliers(p));
    const Eigen::Vector3d lambda = b.multipliers(p);
    const std::int32_t o = b.points[p].output_offset;
    const std::int32_t g = b.points[p].gradient_offset;
    for (int k = 0; k < 3; ++k) {
      const double scale = r.value3.cwiseAbs().maxCoeff();
      EXPECT_NEAR(w1.FX[o + k], w5.FX[o + k], 64 * eps * scale);
      EXPECT_NEAR(w2.FX[o + k], w5.FX[o + k], 64 * eps * scale);
      double magnitude = 0.0;
      for (int j = 0; j < 3; ++j) magnitude += std::abs(lambda[j] * r.J3(j, k));
      EXPECT_NEAR(w2.AGX[g + k], w5.AGX[g + k], 64 * eps * magnitude) << "point " << p;
      EXPECT_NEAR(w5.AGX[g + k], (r.J3.transpose() * lambda)[k], 64 * eps * magnitude);
      if (w2.AGX[g + k] != w5.AGX[g + k]) ++bitwise_different_gradients;
    }
  }
  RecordProperty("bitwise_different_gradients", bitwise_different_gradients);
}

// Only a flag of exactly 1 marks three consecutive entries; every other value
// (including 257, whose low byte is 1) means each entry is read at its own
// index. Inputs and multipliers are told apart independently.
TEST_P(BatchValues, OnlyFlagOneMeansContiguous) {
  Rng rng(103);
  const Harmonics field = random_field(rng, 6, 6);
  const Models models = make_models(field, GetParam());

  // Entries of magnitude at least 0.6: any three of them are far from the
  // origin. Indices 3, 4, 5 and 3, 11, 7 give different points.
  std::vector<double> X(16), L(16);
  for (double& x : X) x = (uniform_int(rng, 0, 1) ? 1.0 : -1.0) * uniform(rng, 0.6, 3.0);
  for (double& l : L) l = uniform(rng, -2.0, 2.0);
  const Index3 indices = {3, 11, 7};

  struct Case {
    std::int32_t input_flag;
    std::int32_t multiplier_flag;
  };
  const Case cases[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {0, -1}, {-1, 0}, {3, 1}, {257, 257}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.input_flag << ", " << c.multiplier_flag);
    PointLayout point{indices, indices, c.input_flag, c.multiplier_flag, 0, 0};
    const BatchIndexRecord record = make_record({point});
    std::vector<double> FX(3, untouched), AGX(3, untouched);
    models.solver().batch_value_gradient(view(std::as_const(X)), view(std::as_const(L)), view(FX),
                                         view(AGX), record);

    const auto read = [&](const std::vector<double>& v, std::int32_t flag) -> Eigen::Vector3d {
      if (flag == 1) return {v[3], v[4], v[5]};
      return {v[3], v[11], v[7]};
    };
    const PointReference r =
        reference_at(models.dense(), read(X, c.input_flag), read(L, c.multiplier_flag));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(FX[k], r.value2[k]);
      EXPECT_EQ(AGX[k], r.gradient2[k]);
    }
  }
}

// With no points (or a negative count) nothing is read or written: the index
// tables are empty, so any access would run outside them.
TEST_P(BatchValues, EmptyBatchWritesNothing) {
  Rng rng(104);
  const Models models = make_models(random_field(rng, 4, 4), GetParam());
  const Batch b = make_batch(rng, {5});

  for (std::int32_t count : {0, -3}) {
    Workspace w = make_workspace(models.solver(), b, false,
                                 [](std::int32_t k) { return 0.5 * k + 1.0; });
    w.record = BatchIndexRecord{};
    w.record.point_count = count;
    const std::vector<double> kkt_before(w.system.kkt.valuePtr(),
                                         w.system.kkt.valuePtr() + w.system.kkt.nonZeros());
    for (Op op : all_ops) {
      SCOPED_TRACE(op_name(op));
      run_operation(models.solver(), op, b, w);
      for (double v : w.FX) EXPECT_EQ(v, untouched);
      for (double v : w.AGX) EXPECT_EQ(v, untouched);
      for (std::int32_t k = 0; k < w.system.kkt.nonZeros(); ++k)
        EXPECT_EQ(w.system.kkt.valuePtr()[k], kkt_before[k]);
    }
    expect_all_mutexes_free(w.mutexes);
  }
}

}  // namespace
}  // namespace velmaris_test
