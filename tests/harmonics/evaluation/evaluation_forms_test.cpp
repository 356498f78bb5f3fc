// The evaluations of one point and of four points in lanes (lane_points.hpp)
// at each order: same results in both, outputs written exactly where their records say
// and nowhere else, and left alone when the position is rejected. (The
// toolkit's vector and matrix views are the model's to fill: its tests cover
// them.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "asset_abi/argument_records.hpp"
#include "close_comparison.hpp"
#include "evaluation/harmonics.hpp"
#include "exception_checks.hpp"
#include "field_evaluations.hpp"
#include "random_fields.hpp"

namespace {

using velmaris::Harmonics;
using velmaris::LaneMatrixView;
using velmaris::LaneArray;
using namespace velmaris_test;

// Prefilled into every output so that untouched elements can be recognised.
const double sentinel = -7.125e77;

// Outputs of the single-point Jacobian form; J holds the 3 x 3 matrix column by column, entry (i,
// j) at i + 3 j, which is the layout LaneMatrix::holds expects from reference results.
struct JacobianResult {
  double a[3];
  double J[9];
};

// Outputs of the single-point adjoint form, laid out as in JacobianResult; g and H are the adjoint
// gradient and Hessian for the multipliers passed in.
struct AdjointResult {
  double a[3];
  double J[9];
  double g[3];
  double H[9];
};

// Reference result for one point, against which the four-lane form is compared; meant for accepted
// points only, since on a throw r's arrays are never set.
JacobianResult local_jacobian(const Harmonics& field, const Eigen::Vector3d& p) {
  JacobianResult r;
  acceleration_with_jacobian(field, p.data(), r.a, r.J);
  return r;
}

// Same as local_jacobian for the adjoint form, with lambda passed as the multiplier vector.
AdjointResult local_adjoints(const Harmonics& field, const Eigen::Vector3d& p,
                             const Eigen::Vector3d& lambda) {
  AdjointResult r;
  acceleration_with_adjoints(field, p.data(), r.a, r.J, r.g, r.H, lambda.data());
  return r;
}

// Writes the three components of value into one lane of three consecutive lane arrays and leaves
// the other lanes alone, so calling it for lanes 0 to 3 fills a whole position.
void set_lane(LaneArray<4>* vector, int lane, const Eigen::Vector3d& value) {
  for (int k = 0; k < 3; ++k) vector[k].lane[lane] = value[k];
}

LaneArray<4> sentinel_array() { return {{sentinel, sentinel, sentinel, sentinel}}; }

// A 3 x 3 matrix of lane arrays with a column stride (in lane arrays) above 3.
struct LaneMatrix {
  // Column stride in lane arrays; rows 3 to stride - 1 of each column are padding that no
  // evaluation may write.
  std::int64_t stride;
  std::vector<LaneArray<4>> storage;
  // Allocates 3 columns of s lane arrays each, all lanes sentinel; stride 5 gives 15 arrays of
  // which 9 are matrix entries.
  explicit LaneMatrix(std::int64_t s) : stride(s), storage(3 * s, sentinel_array()) {}
  // Exposes the storage as a 3 x 3 view using this stride, so the evaluation must follow the
  // stride rather than assume tight columns.
  LaneMatrixView view() { return {storage.data(), 3, 3, stride}; }
  // expected[l] is lane l's matrix, or null for a lane that must be untouched.
  ::testing::AssertionResult holds(const double* const expected[4]) const {
    // Walks every stored array, padding included: with stride 5, k = 7 is row 2, column 1 and must
    // equal expected[l][5], while k = 8 is row 3, padding, and must stay sentinel.
    for (std::int64_t k = 0; k < std::int64_t(storage.size()); ++k) {
      const std::int64_t i = k % stride, j = k / stride;
      for (int l = 0; l < 4; ++l) {
        // Padding rows and lanes with a null expectation must still hold the sentinel.
        const double want = i < 3 && expected[l] ? expected[l][i + 3 * j] : sentinel;
        // Compares bit patterns, so a lane differing from the single-point result only in the sign
        // of a zero or in a NaN payload still fails.
        if (bits_of(storage[k].lane[l]) != bits_of(want)) {
          return ::testing::AssertionFailure()
                 << "lane array " << k << " (row " << i << ", column " << j << ") lane " << l << " is "
                 << describe(storage[k].lane[l]) << " instead of " << describe(want);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

// Three lane arrays; expected[l] is lane l's vector or null for untouched.
::testing::AssertionResult lanes_hold(const LaneArray<4>* vector, const double* const expected[4]) {
  // Checks all 12 values (3 components by 4 lanes) and reports the first mismatch.
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 4; ++l) {
      // A null expectation means the lane must still hold the sentinel.
      const double want = expected[l] ? expected[l][k] : sentinel;
      if (bits_of(vector[k].lane[l]) != bits_of(want)) {
        return ::testing::AssertionFailure() << "component " << k << " lane " << l << " is "
                                             << describe(vector[k].lane[l]) << " instead of "
                                             << describe(want);
      }
    }
  return ::testing::AssertionSuccess();
}

// Fixed seed 201, so the field and every random point and multiplier are the same on every run.
class EvaluationForms : public ::testing::Test {
 protected:
  Rng rng{201};
  // A random field with degree 12 and order 9, shared read-only by all tests of the fixture.
  const Harmonics field = random_field(rng, 12, 9);
  // The origin has zero radius, which every form must reject.
  const Eigen::Vector3d origin{0.0, 0.0, 0.0};
};

// --- Acceleration ------------------------------------------------------------

// --- Acceleration with Jacobian ----------------------------------------------

TEST_F(EvaluationForms, JacobianFourLaneFormMatchesSinglePoints) {
  // Ten trials, each with four different random points, one per lane.
  for (int trial = 0; trial < 10; ++trial) {
    Eigen::Vector3d points[4];
    JacobianResult expected[4];
    LaneArray<4> position[3];
    for (int l = 0; l < 4; ++l) {
      points[l] = random_point(rng);
      // The reference is taken from the single-point form before the lane form runs.
      expected[l] = local_jacobian(field, points[l]);
      set_lane(position, l, points[l]);
    }
    LaneArray<4> a[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
    // Stride 5 leaves two padding rows per column, which catch writes placed as if columns were
    // tight.
    LaneMatrix J(5);
    acceleration_with_jacobian(field, position, a, J.view());
    const double* a_lanes[4] = {expected[0].a, expected[1].a, expected[2].a, expected[3].a};
    const double* J_lanes[4] = {expected[0].J, expected[1].J, expected[2].J, expected[3].J};
    EXPECT_TRUE(lanes_hold(a, a_lanes));
    EXPECT_TRUE(J.holds(J_lanes));
  }
}

// Equal inputs in all lanes must give bitwise equal copies of the single-point result in every
// lane.
TEST_F(EvaluationForms, JacobianFourIdenticalLanesGiveIdenticalCopies) {
  const Eigen::Vector3d p = random_point(rng);
  const JacobianResult expected = local_jacobian(field, p);
  LaneArray<4> position[3];
  for (int l = 0; l < 4; ++l) set_lane(position, l, p);
  LaneArray<4> a[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
  // Stride 4: one padding row per column.
  LaneMatrix J(4);
  acceleration_with_jacobian(field, position, a, J.view());
  const double* a_lanes[4] = {expected.a, expected.a, expected.a, expected.a};
  const double* J_lanes[4] = {expected.J, expected.J, expected.J, expected.J};
  EXPECT_TRUE(lanes_hold(a, a_lanes));
  EXPECT_TRUE(J.holds(J_lanes));
}

// Both a zero radius and a NaN coordinate must throw invalid_argument with the bad-radius message
// before anything is written.
TEST_F(EvaluationForms, JacobianRejectedPositionLeavesOutputsUntouched) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Eigen::Vector3d& p : {origin, Eigen::Vector3d(1.0, nan, 0.0)}) {
    // Nine sentinels, of which only the first three are compared for a.
    const double untouched[9] = {sentinel, sentinel, sentinel, sentinel, sentinel,
                                 sentinel, sentinel, sentinel, sentinel};
    double a[3], J[9];
    std::fill(a, a + 3, sentinel);
    std::fill(J, J + 9, sentinel);
    EXPECT_TRUE(throws_invalid_argument([&] { acceleration_with_jacobian(field, p.data(), a, J); },
                                        bad_radius_message));
    EXPECT_TRUE(same_bits(a, untouched, 3)) << "local form";
    EXPECT_TRUE(same_bits(J, untouched, 9)) << "local form";
  }
}

// Lanes 0 and 1 are written before lane 2 fails; lane 3 is never evaluated.
TEST_F(EvaluationForms, JacobianFourLaneFailureInLaneTwo) {
  // The origin sits in lane 2, so the lanes before it are valid and the one after it is never
  // reached.
  const Eigen::Vector3d points[4] = {random_point(rng), random_point(rng), origin,
                                     random_point(rng)};
  LaneArray<4> position[3];
  for (int l = 0; l < 4; ++l) set_lane(position, l, points[l]);
  // References exist only for lanes 0 and 1; lanes 2 and 3 are expected as sentinel through null
  // pointers.
  const JacobianResult lane0 = local_jacobian(field, points[0]);
  const JacobianResult lane1 = local_jacobian(field, points[1]);

  LaneArray<4> a[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
  // Stride 6 adds three padding rows per column, all of which must still hold the sentinel after
  // the throw.
  LaneMatrix J(6);
  EXPECT_TRUE(throws_invalid_argument(
      [&] { acceleration_with_jacobian(field, position, a, J.view()); }, bad_radius_message));
  const double* a_lanes[4] = {lane0.a, lane1.a, nullptr, nullptr};
  const double* J_lanes[4] = {lane0.J, lane1.J, nullptr, nullptr};
  EXPECT_TRUE(lanes_hold(a, a_lanes));
  EXPECT_TRUE(J.holds(J_lanes));
}

// A field with only C(2, 0) = 1 has closed-form derivatives: the expected values are those of U =
// k / z^3 on the z axis, k = sqrt(5), so at z = 2 dU/dz = -3k/16, d2U/dz2 = 12k/32 = 3k/8 and
// d3U/dz3 = -60k/64 = -15k/16, with the x and y diagonal entries set so each trace vanishes.
TEST(EvaluationClosedForms, ZonalDegreeTwoOnTheAxis) {
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(3, 3), S = Eigen::MatrixXd::Zero(3, 3);
  C(2, 0) = 1.0;
  const Harmonics field(std::move(C), std::move(S), 2, 0);
  const double k = std::sqrt(5.0);
  const double p[3] = {0.0, 0.0, 2.0};
  // Multiplier e_z picks the z slice of the third-derivative tensor for H and the z column of J
  // for g.
  const double lambda[3] = {0.0, 0.0, 1.0};
  const double a_expected[3] = {0.0, 0.0, -3 * k / 16};
  const double J_expected[9] = {-3 * k / 16, 0, 0, 0, -3 * k / 16, 0, 0, 0, 3 * k / 8};
  const double g_expected[3] = {0.0, 0.0, 3 * k / 8};
  const double H_expected[9] = {15 * k / 32, 0, 0, 0, 15 * k / 32, 0, 0, 0, -15 * k / 16};

  const Eigen::Vector3d a1 = acceleration(field, p);
  EXPECT_TRUE(close_to(a1.data(), a_expected, 3, 4e-16, 1.0));

  double a2[3], J2[9];
  acceleration_with_jacobian(field, p, a2, J2);
  EXPECT_TRUE(close_to(a2, a_expected, 3, 4e-16, 1.0));
  EXPECT_TRUE(close_to(J2, J_expected, 9, 4e-16, 1.0));

  double a3[3], J3[9], g3[3], H3[9];
  acceleration_with_adjoints(field, p, a3, J3, g3, H3, lambda);
  EXPECT_TRUE(close_to(a3, a_expected, 3, 4e-16, 1.0));
  EXPECT_TRUE(close_to(J3, J_expected, 9, 4e-16, 1.0));
  EXPECT_TRUE(close_to(g3, g_expected, 3, 4e-16, 1.0));
  // The adjoint Hessian gets a looser tolerance than the lower-order outputs.
  EXPECT_TRUE(close_to(H3, H_expected, 9, 1e-15, 1.0));

  // Off the diagonal everything vanishes exactly: x = y = 0 kills every term.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Only off-diagonal entries are required to be exactly zero; the diagonal entries were
      // compared with tolerance above.
      if (i == j) continue;
      EXPECT_EQ(J2[i + 3 * j], 0.0);
      EXPECT_EQ(J3[i + 3 * j], 0.0);
      EXPECT_EQ(H3[i + 3 * j], 0.0);
    }
}

// --- Acceleration with adjoints ------------------------------------------------

TEST_F(EvaluationForms, AdjointFourLaneFormMatchesSinglePoints) {
  // Each lane has its own point and its own random multipliers.
  for (int trial = 0; trial < 10; ++trial) {
    Eigen::Vector3d points[4], lambdas[4];
    AdjointResult expected[4];
    LaneArray<4> position[3], multipliers[3];
    for (int l = 0; l < 4; ++l) {
      points[l] = random_point(rng);
      lambdas[l] = random_multipliers(rng);
      expected[l] = local_adjoints(field, points[l], lambdas[l]);
      set_lane(position, l, points[l]);
      set_lane(multipliers, l, lambdas[l]);
    }
    LaneArray<4> a[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
    LaneArray<4> g[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
    // J and H use different strides in one call, so each view's stride must be honoured on its
    // own.
    LaneMatrix J(4), H(7);
    acceleration_with_adjoints(field, position, a, J.view(), g, H.view(), multipliers);
    const double* a_lanes[4] = {expected[0].a, expected[1].a, expected[2].a, expected[3].a};
    const double* J_lanes[4] = {expected[0].J, expected[1].J, expected[2].J, expected[3].J};
    const double* g_lanes[4] = {expected[0].g, expected[1].g, expected[2].g, expected[3].g};
    const double* H_lanes[4] = {expected[0].H, expected[1].H, expected[2].H, expected[3].H};
    EXPECT_TRUE(lanes_hold(a, a_lanes));
    EXPECT_TRUE(J.holds(J_lanes));
    EXPECT_TRUE(lanes_hold(g, g_lanes));
    EXPECT_TRUE(H.holds(H_lanes));
  }
}

TEST_F(EvaluationForms, AdjointFourIdenticalLanesGiveIdenticalCopies) {
  const Eigen::Vector3d p = random_point(rng);
  const Eigen::Vector3d lambda = random_multipliers(rng);
  const AdjointResult e = local_adjoints(field, p, lambda);
  LaneArray<4> position[3], multipliers[3];
  for (int l = 0; l < 4; ++l) {
    set_lane(position, l, p);
    set_lane(multipliers, l, lambda);
  }
  LaneArray<4> a[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
  LaneArray<4> g[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
  // Both matrices use stride 5.
  LaneMatrix J(5), H(5);
  acceleration_with_adjoints(field, position, a, J.view(), g, H.view(), multipliers);
  const double* a_lanes[4] = {e.a, e.a, e.a, e.a};
  const double* J_lanes[4] = {e.J, e.J, e.J, e.J};
  const double* g_lanes[4] = {e.g, e.g, e.g, e.g};
  const double* H_lanes[4] = {e.H, e.H, e.H, e.H};
  EXPECT_TRUE(lanes_hold(a, a_lanes));
  EXPECT_TRUE(J.holds(J_lanes));
  EXPECT_TRUE(lanes_hold(g, g_lanes));
  EXPECT_TRUE(H.holds(H_lanes));
}

// A zero radius and an infinite coordinate must both be rejected by the adjoint form with every
// output left as it was.
TEST_F(EvaluationForms, AdjointRejectedPositionLeavesOutputsUntouched) {
  const double inf = std::numeric_limits<double>::infinity();
  // Fixed nonzero multipliers, so rejection cannot depend on the multipliers being zero.
  const Eigen::Vector3d lambda(1.0, -1.0, 0.5);
  for (const Eigen::Vector3d& p : {origin, Eigen::Vector3d(0.0, 0.0, -inf)}) {
    const double untouched[9] = {sentinel, sentinel, sentinel, sentinel, sentinel,
                                 sentinel, sentinel, sentinel, sentinel};
    double a[3], J[9], g[3], H[9];
    std::fill(a, a + 3, sentinel);
    std::fill(J, J + 9, sentinel);
    std::fill(g, g + 3, sentinel);
    std::fill(H, H + 9, sentinel);
    EXPECT_TRUE(throws_invalid_argument(
        [&] { acceleration_with_adjoints(field, p.data(), a, J, g, H, lambda.data()); },
        bad_radius_message));
    EXPECT_TRUE(same_bits(a, untouched, 3)) << "local form";
    EXPECT_TRUE(same_bits(J, untouched, 9)) << "local form";
    EXPECT_TRUE(same_bits(g, untouched, 3)) << "local form";
    EXPECT_TRUE(same_bits(H, untouched, 9)) << "local form";
  }
}

// A NaN coordinate in lane 2 must stop the four-lane adjoint form there, after lanes 0 and 1 are
// written.
TEST_F(EvaluationForms, AdjointFourLaneFailureInLaneTwo) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Eigen::Vector3d points[4] = {random_point(rng), random_point(rng),
                                     Eigen::Vector3d(nan, 1.0, 1.0), random_point(rng)};
  const Eigen::Vector3d lambdas[4] = {random_multipliers(rng), random_multipliers(rng),
                                      random_multipliers(rng), random_multipliers(rng)};
  LaneArray<4> position[3], multipliers[3];
  for (int l = 0; l < 4; ++l) {
    set_lane(position, l, points[l]);
    set_lane(multipliers, l, lambdas[l]);
  }
  const AdjointResult lane0 = local_adjoints(field, points[0], lambdas[0]);
  const AdjointResult lane1 = local_adjoints(field, points[1], lambdas[1]);

  LaneArray<4> a[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
  LaneArray<4> g[3] = {sentinel_array(), sentinel_array(), sentinel_array()};
  // Strides 5 and 4, unlike the fixture's other adjoint tests, so padding checks cover another
  // pair.
  LaneMatrix J(5), H(4);
  EXPECT_TRUE(throws_invalid_argument(
      [&] { acceleration_with_adjoints(field, position, a, J.view(), g, H.view(), multipliers); },
      bad_radius_message));
  const double* a_lanes[4] = {lane0.a, lane1.a, nullptr, nullptr};
  const double* J_lanes[4] = {lane0.J, lane1.J, nullptr, nullptr};
  const double* g_lanes[4] = {lane0.g, lane1.g, nullptr, nullptr};
  const double* H_lanes[4] = {lane0.H, lane1.H, nullptr, nullptr};
  EXPECT_TRUE(lanes_hold(a, a_lanes));
  EXPECT_TRUE(J.holds(J_lanes));
  EXPECT_TRUE(lanes_hold(g, g_lanes));
  EXPECT_TRUE(H.holds(H_lanes));
}

// With zero multipliers g and H are zero, while a and J are bitwise those of a run with nonzero
// multipliers, since a and J do not depend on the multipliers.
TEST_F(EvaluationForms, ZeroMultipliersGiveZeroAdjointsAndTheUsualRest) {
  const Eigen::Vector3d zero(0.0, 0.0, 0.0);
  for (const Eigen::Vector3d& p : test_points(rng, 10)) {
    const AdjointResult with_zero = local_adjoints(field, p, zero);
    const AdjointResult with_some = local_adjoints(field, p, random_multipliers(rng));
    // EXPECT_EQ compares values, so a negative zero also passes here.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(with_zero.g[k], 0.0);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(with_zero.H[k], 0.0);
    EXPECT_TRUE(same_bits(with_zero.a, with_some.a, 3));
    EXPECT_TRUE(same_bits(with_zero.J, with_some.J, 9));
  }
}

// --- Concurrency -------------------------------------------------------------

// Evaluations only read the field: threads sharing one field get the serial results.
TEST_F(EvaluationForms, ConcurrentEvaluationsMatchSerialOnes) {
  // Four threads, 50 points each, 200 evaluations in all.
  constexpr int thread_count = 4, per_thread = 50;
  std::vector<Eigen::Vector3d> points, lambdas;
  for (int k = 0; k < thread_count * per_thread; ++k) {
    points.push_back(random_point(rng));
    lambdas.push_back(random_multipliers(rng));
  }
  // parallel is sized in advance so each thread writes only its own slots and no vector grows
  // while threads run.
  std::vector<AdjointResult> serial, parallel(points.size());
  // Serial references are computed on this thread before any worker starts.
  for (std::size_t k = 0; k < points.size(); ++k)
    serial.push_back(local_adjoints(field, points[k], lambdas[k]));

  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    // t is captured by value so each thread keeps its own block index; everything else is shared
    // by reference.
    threads.emplace_back([&, t] {
      // Thread t evaluates indices 50 t to 50 t + 49, so no two threads write the same element.
      for (int k = t * per_thread; k < (t + 1) * per_thread; ++k)
        parallel[k] = local_adjoints(field, points[k], lambdas[k]);
    });
  }
  // All threads are joined before parallel is read.
  for (std::thread& thread : threads) thread.join();
  // Results must match bit for bit, not just within a tolerance.
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_TRUE(same_bits(parallel[k].a, serial[k].a, 3));
    EXPECT_TRUE(same_bits(parallel[k].J, serial[k].J, 9));
    EXPECT_TRUE(same_bits(parallel[k].g, serial[k].g, 3));
    EXPECT_TRUE(same_bits(parallel[k].H, serial[k].H, 9));
  }
}

}  // namespace
