// No evaluation takes anything from the heap: not a single-point or
// four-lane operation, and not a batch operation, whatever its number of
// points.

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "batch/batch_fixtures.hpp"
#include "counting_allocator.hpp"
#include "fitted_fixtures.hpp"

namespace velmaris_test {
namespace {

using velmaris::LaneMatrixView;
using velmaris::LaneArray;
using velmaris_test::allocation_counting_available;
using velmaris_test::allocations_during;

// Each of the six dense calls, single-point and four-lane, is counted on its own, so a failing
// expectation names the call that took from the heap. All inputs, outputs and views are built
// before counting starts, so only the call itself can add to the count.
TEST(HeapAllocation, DenseEvaluationsTakeNothing) {
  // When allocation counting is not available the test is skipped rather than failed.
  if (!allocation_counting_available) GTEST_SKIP() << "the sanitizer replaces the allocator";
  Rng rng(611);
  const Models models = make_models(random_field(rng, 20, 20));
  const DenseConcept& dense = models.dense();

  const Eigen::Vector3d x = {0.7, 1.4, -0.9}, lambda = {1.5, 0.25, -2.0};
  Eigen::Vector3d fx, g;
  Eigen::Matrix3d J, H;
  // These views are 3 rows by 3 columns with stride 3, matching the column-major storage of a
  // fixed Eigen 3x3 matrix.
  const MatrixView Jv{J.data(), 3, 3, 3}, Hv{H.data(), 3, 3, 3};
  // Each LaneArray<4> holds one coordinate for four lanes. Three arrays make the vectors and nine
  // make the 3x3 matrices.
  std::array<LaneArray<4>, 3> xl, ll, fl, gl;
  std::array<LaneArray<4>, 9> Jl, Hl;
  // Lane l is the point x shifted by -0.3*l and lambda shifted by +l. For example, lane 2 starts
  // at x[0] = 0.7 - 0.6 = 0.1, so the four lanes hold different points.
  for (int l = 0; l < 4; ++l)
    for (int k = 0; k < 3; ++k) {
      xl[k].lane[l] = x[k] - 0.3 * l;
      ll[k].lane[l] = lambda[k] + l;
    }
  const LaneMatrixView Jlv{Jl.data(), 3, 3, 3}, Hlv{Hl.data(), 3, 3, 3};

  EXPECT_EQ(allocations_during([&] { dense.evaluate({x.data(), 3}, {fx.data(), 3}); }), 0);
  EXPECT_EQ(allocations_during([&] { dense.evaluate_jacobian({x.data(), 3}, {fx.data(), 3}, Jv); }),
            0);
  EXPECT_EQ(allocations_during([&] {
              dense.evaluate_adjoints({x.data(), 3}, {fx.data(), 3}, Jv, {g.data(), 3}, Hv,
                                      {lambda.data(), 3});
            }),
            0);
  EXPECT_EQ(allocations_during([&] { dense.evaluate_lanes({xl.data()}, {fl.data()}); }), 0);
  EXPECT_EQ(allocations_during(
                [&] { dense.evaluate_jacobian_lanes({xl.data()}, {fl.data()}, Jlv); }),
            0);
  EXPECT_EQ(allocations_during([&] {
              dense.evaluate_adjoints_lanes({xl.data()}, {fl.data()}, Jlv, {gl.data()}, Hlv,
                                            {ll.data()});
            }),
            0);
}

// Batches of one point, of whole groups of four and of groups with points
// left over, with and without locking of the Jacobian entries.
TEST(HeapAllocation, BatchOperationsTakeNothingPerPoint) {
  if (!allocation_counting_available) GTEST_SKIP() << "the sanitizer replaces the allocator";
  Rng rng(612);
  const Models models = make_models(random_field(rng, 12, 12));
  // The counts cover one point, 4 (a whole group of four), 9 (two groups of four and one point
  // left) and 64.
  for (const int point_count : {1, 4, 9, 64}) {
    const Batch b = make_batch(rng, {point_count});
    // The flag is passed to make_workspace as its third argument. The trace marks the true case as
    // "Jacobian unlocked".
    for (const bool unlocked : {false, true}) {
      for (Op op : all_ops) {
        SCOPED_TRACE(::testing::Message() << op_name(op) << ", " << point_count << " points"
                                          << (unlocked ? ", Jacobian unlocked" : ""));
        // The workspace is declared outside both counted lambdas, so make_workspace's allocations
        // fall only into the first count and the run is counted alone.
        Workspace w;
        // The wrapper does see this program's allocations.
        ASSERT_GT(allocations_during([&] { w = make_workspace(models.solver(), b, unlocked); }), 0);
        // A new workspace is built for each operation, and the operation run on it must take
        // nothing.
        EXPECT_EQ(allocations_during([&] { run_operation(models.solver(), op, b, w); }), 0);
      }
    }
  }
}

// A fitted field's models, inside and outside the shell: one point, four
// lanes and batches.
TEST(HeapAllocation, FittedFieldEvaluationsTakeNothing) {
  if (!allocation_counting_available) GTEST_SKIP() << "the sanitizer replaces the allocator";
  Rng rng(613);
  // The field comes from a FittedFile made from the generator with the name "heap".
  const FittedFile file(rng, "heap");
  const Models models = make_models(file.field());
  const DenseConcept& dense = models.dense();
  // The two points have norms of about 1.58 and 3. They are the inside and outside cases the
  // heading names.
  for (const Eigen::Vector3d& x : {Eigen::Vector3d(0.7, 1.1, -0.9), Eigen::Vector3d(2.0, 2.0, 1.0)}) {
    const Eigen::Vector3d lambda = {1.5, 0.25, -2.0};
    Eigen::Vector3d fx, g;
    Eigen::Matrix3d J, H;
    const MatrixView Jv{J.data(), 3, 3, 3}, Hv{H.data(), 3, 3, 3};
    std::array<LaneArray<4>, 3> xl, ll, fl, gl;
    std::array<LaneArray<4>, 9> Jl, Hl;
    for (int l = 0; l < 4; ++l)
      for (int k = 0; k < 3; ++k) {
        // The lanes scale x by 1.0, 1.1, 1.2 and 1.3. For example, lane 3 of the second point is
        // (2.6, 2.6, 1.3).
        xl[k].lane[l] = x[k] * (1.0 + 0.1 * l);
        ll[k].lane[l] = lambda[k] + l;
      }
    const LaneMatrixView Jlv{Jl.data(), 3, 3, 3}, Hlv{Hl.data(), 3, 3, 3};
    // All six calls share one counted lambda, so the expected zero covers their sum.
    EXPECT_EQ(allocations_during([&] {
                dense.evaluate({x.data(), 3}, {fx.data(), 3});
                dense.evaluate_jacobian({x.data(), 3}, {fx.data(), 3}, Jv);
                dense.evaluate_adjoints({x.data(), 3}, {fx.data(), 3}, Jv, {g.data(), 3}, Hv,
                                        {lambda.data(), 3});
                dense.evaluate_lanes({xl.data()}, {fl.data()});
                dense.evaluate_jacobian_lanes({xl.data()}, {fl.data()}, Jlv);
                dense.evaluate_adjoints_lanes({xl.data()}, {fl.data()}, Jlv, {gl.data()}, Hlv,
                                              {ll.data()});
              }),
              0);
  }
  const Batch b = make_batch(rng, {64});
  for (Op op : all_ops) {
    SCOPED_TRACE(op_name(op));
    // The workspace is made outside the counted lambda. Only run_operation must add nothing.
    Workspace w = make_workspace(models.solver(), b);
    EXPECT_EQ(allocations_during([&] { run_operation(models.solver(), op, b, w); }), 0);
  }
}

}  // namespace
}  // namespace velmaris_test
