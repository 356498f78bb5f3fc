// Eight points evaluated at once in 512-bit registers, one per lane: every
// output of every lane must be the one-point evaluation of that point to the
// bit, for ordinary positions and for positions where the arithmetic
// overflows or underflows. Where the processor has no AVX-512 the tests say
// so and skip.

#include "point_groups.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "close_comparison.hpp"
#include "exception_checks.hpp"
#include "field_evaluations.hpp"
#include "harmonics.hpp"
#include "radius_test.hpp"
#include "random_fields.hpp"
#include "vector_path.hpp"

namespace {

using velmaris::Harmonics;
using velmaris::WidePacket;
using namespace velmaris_test;

// Points first .. first + 7 as three packets.
void pack(const std::vector<Eigen::Vector3d>& points, std::size_t first, WidePacket* x) {
  for (int l = 0; l < 8; ++l)
    for (int k = 0; k < 3; ++k) x[k].lane[l] = points[first + l][k];
}

// Lane l of n packets against n doubles.
::testing::AssertionResult lane_is(const WidePacket* packets, int l, const double* expected,
                                   int n) {
  double lane[9];
  for (int e = 0; e < n; ++e) lane[e] = packets[e].lane[l];
  return same_bits(lane, expected, n);
}

void expect_lanes_are_single_points(const Harmonics& field,
                                    const std::vector<Eigen::Vector3d>& points, Rng& rng) {
  for (std::size_t first = 0; first + 8 <= points.size(); ++first) {
    SCOPED_TRACE(::testing::Message() << "points " << first << " to " << first + 7);
    WidePacket x[3], lambda[3];
    pack(points, first, x);
    ASSERT_TRUE(velmaris::radii_valid(x));
    for (int l = 0; l < 8; ++l)
      for (int k = 0; k < 3; ++k) lambda[k].lane[l] = uniform(rng, -2.0, 2.0);

    velmaris::FieldOutputs<1, WidePacket> order1;
    velmaris::FieldOutputs<2, WidePacket> order2;
    velmaris::FieldOutputs<3, WidePacket> order3;
    velmaris::avx512::evaluate_group<1>(field.columns(), x, lambda, order1.values);
    velmaris::avx512::evaluate_group<2>(field.columns(), x, lambda, order2.values);
    velmaris::avx512::evaluate_group<3>(field.columns(), x, lambda, order3.values);
    const WidePacket* a1 = order1.acceleration();
    const WidePacket* a2 = order2.acceleration();
    const WidePacket* J2 = order2.jacobian();
    const WidePacket* a3 = order3.acceleration();
    const WidePacket* J3 = order3.jacobian();
    const WidePacket* g3 = order3.adjoint_gradient();
    const WidePacket* H3 = order3.adjoint_hessian();
    for (int l = 0; l < 8; ++l) {
      SCOPED_TRACE(::testing::Message() << "lane " << l);
      const double p[3] = {x[0].lane[l], x[1].lane[l], x[2].lane[l]};
      const double m[3] = {lambda[0].lane[l], lambda[1].lane[l], lambda[2].lane[l]};
      const Eigen::Vector3d a = acceleration(field, p);
      double a_J[3], J[9], a_adj[3], J_adj[9], g[3], H[9];
      acceleration_with_jacobian(field, p, a_J, J);
      acceleration_with_adjoints(field, p, a_adj, J_adj, g, H, m);
      EXPECT_TRUE(lane_is(a1, l, a.data(), 3)) << "order 1 acceleration";
      EXPECT_TRUE(lane_is(a2, l, a_J, 3)) << "order 2 acceleration";
      EXPECT_TRUE(lane_is(J2, l, J, 9)) << "order 2 Jacobian";
      EXPECT_TRUE(lane_is(a3, l, a_adj, 3)) << "order 3 acceleration";
      EXPECT_TRUE(lane_is(J3, l, J_adj, 9)) << "order 3 Jacobian";
      EXPECT_TRUE(lane_is(g3, l, g, 3)) << "adjoint gradient";
      EXPECT_TRUE(lane_is(H3, l, H, 9)) << "adjoint Hessian";
    }
  }
}

TEST(WideLanes, EachLaneIsTheSinglePointEvaluationBitForBit) {
  SKIP_WITHOUT_WIDE_REGISTERS();
  Rng rng(131);
  const int shapes[][2] = {{2, 0}, {2, 2}, {3, 1}, {5, 5}, {9, 0}, {12, 5}, {20, 20}, {27, 3}};
  for_each_random_field(rng, shapes, [&](const Harmonics& field) {
    expect_lanes_are_single_points(field, test_points(rng, 10), rng);
  });
}

// As for four lanes: jets that overflow to infinity and NaN or fade into
// subnormals stay in their own lanes, down to the sign of zero and the NaN.
TEST(WideLanes, OverflowAndUnderflowStayInTheirLanes) {
  SKIP_WITHOUT_WIDE_REGISTERS();
  Rng rng(132);
  const std::vector<Eigen::Vector3d> points = {
      {1e-160, 0.0, 0.0}, {0.3, -1.2, 0.8},     {0.0, 9e153, -9e153}, {1e-40, 2e-40, -1e-40},
      {0.0, 0.0, 1e-5},   {1.3e154, 0.0, 0.0}, {-2.0, 0.0, 0.0},     {1e60, -1e60, 1e59},
      {0.0, -1e-158, 0.0}, {1.1, 0.0, -0.7},
  };
  for (const auto& shape : {std::pair{8, 8}, std::pair{30, 30}}) {
    SCOPED_TRACE(::testing::Message() << "degree " << shape.first);
    expect_lanes_are_single_points(
        random_field(rng, shape.first, shape.second, FieldOptions().with_scale(1.0)), points,
        rng);
  }
}

// The four-lane operations, with V and W of four points side by side in
// 512-bit registers, against the same operations on the AVX2 path: every
// output packet the same to the bit.
struct FourLaneOutputs {
  velmaris::LanePacket a1[3], a2[3], J2[9], a3[3], J3[9], g3[3], H3[9];
};

FourLaneOutputs four_lane_outputs(const Harmonics& field, const velmaris::LanePacket* x,
                                  const velmaris::LanePacket* lambda, bool wide) {
  const VectorPath path(wide);
  FourLaneOutputs out;
  acceleration(field, x, out.a1);
  acceleration_with_jacobian(field, x, out.a2, velmaris::LaneMatrixView{out.J2, 3, 3, 3});
  acceleration_with_adjoints(field, x, out.a3, velmaris::LaneMatrixView{out.J3, 3, 3, 3}, out.g3,
                                   velmaris::LaneMatrixView{out.H3, 3, 3, 3}, lambda);
  return out;
}

TEST(WideLanes, FourLanesWithVAndWSideBySideGiveTheAvx2Bits) {
  SKIP_WITHOUT_WIDE_REGISTERS();
  Rng rng(133);
  const int shapes[][2] = {{2, 0}, {4, 4}, {9, 2}, {16, 16}, {33, 7}};
  for_each_random_field(rng, shapes, [&](const Harmonics& field) {
    const std::vector<Eigen::Vector3d> points = test_points(rng, 9);
    for (std::size_t first = 0; first + 4 <= points.size(); ++first) {
      velmaris::LanePacket x[3], lambda[3];
      for (int l = 0; l < 4; ++l)
        for (int k = 0; k < 3; ++k) {
          x[k].lane[l] = points[first + l][k];
          lambda[k].lane[l] = uniform(rng, -2.0, 2.0);
        }
      const FourLaneOutputs wide = four_lane_outputs(field, x, lambda, true);
      const FourLaneOutputs four = four_lane_outputs(field, x, lambda, false);
      EXPECT_TRUE(same_bits(wide.a1[0].lane, four.a1[0].lane, 12)) << "order 1";
      EXPECT_TRUE(same_bits(wide.a2[0].lane, four.a2[0].lane, 12)) << "order 2 acceleration";
      EXPECT_TRUE(same_bits(wide.J2[0].lane, four.J2[0].lane, 36)) << "order 2 Jacobian";
      EXPECT_TRUE(same_bits(wide.a3[0].lane, four.a3[0].lane, 12)) << "order 3 acceleration";
      EXPECT_TRUE(same_bits(wide.J3[0].lane, four.J3[0].lane, 36)) << "order 3 Jacobian";
      EXPECT_TRUE(same_bits(wide.g3[0].lane, four.g3[0].lane, 12)) << "adjoint gradient";
      EXPECT_TRUE(same_bits(wide.H3[0].lane, four.H3[0].lane, 36)) << "adjoint Hessian";
    }
  });
}

// The radius test of eight lanes is the scalar test of each, in every lane.
TEST(WideLanes, RadiusTestOfEightLanesIsTheScalarTestOfEach) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Eigen::Vector3d unusual[] = {
      {0.0, 0.0, 0.0},   {-0.0, 0.0, -0.0}, {nan, 1.0, 1.0},      {1.0, -inf, 1.0},
      {1e200, 0.0, 0.0}, {1e154, 1e154, 0.0}, {DBL_MAX, 0.0, 0.0}, {1e-160, 0.0, 0.0},
      {1e-170, 0.0, 0.0}, {1.3e154, 0.0, 0.0},
  };
  for (const Eigen::Vector3d& odd : unusual) {
    for (int at = 0; at < 8; ++at) {
      WidePacket x[3];
      for (int l = 0; l < 8; ++l)
        for (int k = 0; k < 3; ++k) x[k].lane[l] = l == at ? odd[k] : 1.0 + 0.5 * l + k;
      const bool expected = velmaris::radius_squared_valid(
          (odd.x() * odd.x() + odd.y() * odd.y()) + odd.z() * odd.z());
      EXPECT_EQ(velmaris::radii_valid(x), expected) << odd.transpose() << " in lane " << at;
    }
  }
}

bool forced_by_environment() {
  const char* forced = std::getenv("VELMARIS_HARMONICS_FORCE_AVX2");
  return forced != nullptr && std::string(forced) == "1";
}

// Left to itself, the choice is the processor's; the tests and benchmarks may
// switch, but never onto registers the processor lacks.
TEST(WideLanes, PathChoiceFollowsTheProcessorAndTheSwitch) {
  if (forced_by_environment()) GTEST_SKIP() << "the environment forces the AVX2 path";
  EXPECT_EQ(velmaris::wide_registers_in_use(), velmaris::wide_registers_available());
  const VectorPath restore(true);
  EXPECT_EQ(velmaris::wide_registers_in_use(), velmaris::wide_registers_available());
  velmaris::use_wide_registers(false);
  EXPECT_FALSE(velmaris::wide_registers_in_use());
}

// The test run of this binary with VELMARIS_HARMONICS_FORCE_AVX2=1 (see the
// CMake file) starts on the AVX2 path whatever the processor.
TEST(WideLanes, EnvironmentForcesTheAvx2Path) {
  if (!forced_by_environment())
    GTEST_SKIP() << "runs with VELMARIS_HARMONICS_FORCE_AVX2=1 in the environment";
  EXPECT_FALSE(velmaris::wide_registers_in_use());
}

}  // namespace
