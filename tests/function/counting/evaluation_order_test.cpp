// Which jet order each operation evaluates at, and how its points are
// grouped, told by the evaluation counts of the counting library variant.
// Values are bit-identical across orders, so no value test could tell that
// an operation ran at a higher order than its outputs need.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "batch/batch_fixtures.hpp"
#include "recursion/evaluation_counts.hpp"
#include "vector_path.hpp"

namespace velmaris_test {
namespace {

using velmaris::EvaluationCounts;
using velmaris::LaneMatrixView;
using velmaris::LaneArray;

// The counts `call` adds on this thread.
template <class Call>
EvaluationCounts counts_during(Call&& call) {
  velmaris::evaluation_counts() = EvaluationCounts{};
  call();
  return velmaris::evaluation_counts();
}

// Exactly `single` single-point, `four` four-point and `eight` eight-point
// evaluations at `order`, and none at any other order.
::testing::AssertionResult evaluated(const EvaluationCounts& counts, int order,
                                     std::int64_t single, std::int64_t four,
                                     std::int64_t eight = 0) {
  for (int k = 1; k <= velmaris::max_jet_order; ++k) {
    const std::int64_t want_single = k == order ? single : 0;
    const std::int64_t want_four = k == order ? four : 0;
    const std::int64_t want_eight = k == order ? eight : 0;
    if (counts.single_point[k] != want_single || counts.four_point[k] != want_four ||
        counts.eight_point[k] != want_eight)
      return ::testing::AssertionFailure()
             << "order " << k << ": " << counts.single_point[k] << " single-point, "
             << counts.four_point[k] << " four-point and " << counts.eight_point[k]
             << " eight-point evaluations, expected " << want_single << ", " << want_four
             << " and " << want_eight;
  }
  return ::testing::AssertionSuccess();
}

int order_needed(Op op) {
  switch (op) {
    case Op::value: return 1;
    case Op::value_gradient_jacobian_hessian: return 3;
    default: return 2;
  }
}

// batch_value needs order 1, operations 2 to 4 order 2, operation 5 order 3.
// Eleven points make two groups of four and three points after them.
TEST(EvaluationOrder, BatchOperationsRunTheOrderTheirOutputsNeed) {
  const velmaris_test::VectorPath four_lanes(false);
  Rng rng(601);
  const Models models = make_models(random_field(rng, 6, 6));
  const Batch b = make_batch(rng, {11});
  for (Op op : all_ops) {
    SCOPED_TRACE(op_name(op));
    Workspace w = make_workspace(models.solver(), b);
    const EvaluationCounts counts = counts_during([&] { run_operation(models.solver(), op, b, w); });
    EXPECT_TRUE(evaluated(counts, order_needed(op), 3, 2));
  }
}

// With eight lanes, eleven points make one group of eight and three points
// after it; sixteen make two groups of eight, and twenty-three two groups of
// eight, one of four and three points.
TEST(EvaluationOrder, EightLaneGroupsThenFourThenSinglePoints) {
  SKIP_WITHOUT_WIDE_REGISTERS();
  const velmaris_test::VectorPath eight_lanes(true);
  Rng rng(604);
  const Models models = make_models(random_field(rng, 6, 6));
  struct Case {
    int points;
    std::int64_t single, four, eight;
  };
  for (const Case c : {Case{11, 3, 0, 1}, Case{16, 0, 0, 2}, Case{23, 3, 1, 2}}) {
    const Batch b = make_batch(rng, {c.points});
    for (Op op : all_ops) {
      SCOPED_TRACE(::testing::Message() << op_name(op) << ", " << c.points << " points");
      Workspace w = make_workspace(models.solver(), b);
      const EvaluationCounts counts =
          counts_during([&] { run_operation(models.solver(), op, b, w); });
      EXPECT_TRUE(evaluated(counts, order_needed(op), c.single, c.four, c.eight));
    }
  }
}

// Runs every operation on batches of twelve points whose point `failing`
// sits at the origin, and checks the evaluations made before the failure:
// `before(failing)` gives the expected single, four- and eight-point counts.
template <class Before>
void expect_evaluations_before_failure(Rng& rng, std::initializer_list<int> failing_points,
                                       Before before) {
  const Models models = make_models(random_field(rng, 5, 5));
  for (const int failing : failing_points) {
    Batch b = make_batch(rng, {12});
    place_at_origin(b, failing);
    const auto [single, four, eight] = before(failing);
    for (Op op : all_ops) {
      SCOPED_TRACE(::testing::Message() << op_name(op) << ", failing point " << failing);
      Workspace w = make_workspace(models.solver(), b);
      const EvaluationCounts counts = counts_during([&] {
        EXPECT_THROW(run_operation(models.solver(), op, b, w), std::invalid_argument);
      });
      EXPECT_TRUE(evaluated(counts, order_needed(op), single, four, eight));
    }
  }
}

using Counts = std::array<std::int64_t, 3>;  // single, four-point, eight-point

// A group of eight that holds a failing point goes point by point, like a
// group of four: here the first group, so every point before the failing one
// is a single-point evaluation.
TEST(EvaluationOrder, EightLaneGroupWithAFailingPointGoesPointByPoint) {
  SKIP_WITHOUT_WIDE_REGISTERS();
  const velmaris_test::VectorPath eight_lanes(true);
  Rng rng(605);
  expect_evaluations_before_failure(rng, {0, 4, 7},
                                    [](int failing) { return Counts{failing, 0, 0}; });
}

// A group of four that holds a failing point is evaluated point by point, up
// to the failing point; earlier groups run as four-point evaluations.
TEST(EvaluationOrder, GroupWithAFailingPointGoesPointByPoint) {
  const velmaris_test::VectorPath four_lanes(false);
  Rng rng(602);
  expect_evaluations_before_failure(rng, {4, 5, 7},
                                    [](int failing) { return Counts{failing - 4, 1, 0}; });
}

// The single-point operations and the four-lane operations of the dense
// interface: one evaluation each, at their own order; four valid lanes make
// one four-point evaluation.
TEST(EvaluationOrder, DenseEvaluationsRunTheirOwnOrder) {
  Rng rng(603);
  const Models models = make_models(random_field(rng, 7, 4));
  const DenseConcept& dense = models.dense();

  const Eigen::Vector3d x = {1.1, -0.4, 0.9}, lambda = {0.5, -1.0, 2.0};
  Eigen::Vector3d fx, g;
  Eigen::Matrix3d J, H;
  const MatrixView Jv{J.data(), 3, 3, 3}, Hv{H.data(), 3, 3, 3};
  EXPECT_TRUE(evaluated(counts_during([&] { dense.evaluate({x.data(), 3}, {fx.data(), 3}); }), 1,
                        1, 0));
  EXPECT_TRUE(evaluated(
      counts_during([&] { dense.evaluate_jacobian({x.data(), 3}, {fx.data(), 3}, Jv); }), 2, 1,
      0));
  EXPECT_TRUE(evaluated(counts_during([&] {
                          dense.evaluate_adjoints({x.data(), 3}, {fx.data(), 3}, Jv,
                                                  {g.data(), 3}, Hv, {lambda.data(), 3});
                        }),
                        3, 1, 0));

  std::array<LaneArray<4>, 3> xl, ll, fl, gl;
  std::array<LaneArray<4>, 9> Jl, Hl;
  for (int l = 0; l < 4; ++l)
    for (int k = 0; k < 3; ++k) {
      xl[k].lane[l] = x[k] + 0.25 * l;
      ll[k].lane[l] = lambda[k] - l;
    }
  const LaneMatrixView Jlv{Jl.data(), 3, 3, 3}, Hlv{Hl.data(), 3, 3, 3};
  EXPECT_TRUE(
      evaluated(counts_during([&] { dense.evaluate_lanes({xl.data()}, {fl.data()}); }), 1, 0, 1));
  EXPECT_TRUE(evaluated(
      counts_during([&] { dense.evaluate_jacobian_lanes({xl.data()}, {fl.data()}, Jlv); }), 2, 0,
      1));
  EXPECT_TRUE(evaluated(counts_during([&] {
                          dense.evaluate_adjoints_lanes({xl.data()}, {fl.data()}, Jlv,
                                                        {gl.data()}, Hlv, {ll.data()});
                        }),
                        3, 0, 1));
}

}  // namespace
}  // namespace velmaris_test
