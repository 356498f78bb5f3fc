// Groups of points evaluated at once, one per lane, at each lane width (four
// in 256-bit registers, eight in 512-bit ones): every output of every lane
// must be the one-point evaluation of that point to the bit, for ordinary
// positions and for positions where the arithmetic overflows or underflows,
// and the radius test of a group must be the scalar test of each lane. Where
// the processor has no AVX-512 the eight-lane evaluations say so and skip.

#include "evaluation/group_runner.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "close_comparison.hpp"
#include "evaluation/harmonics.hpp"
#include "exception_checks.hpp"
#include "field_evaluations.hpp"
#include "random_fields.hpp"
#include "recursion/radius_test.hpp"
#include "vector_path.hpp"

namespace {

using velmaris::Harmonics;
using velmaris::LaneArray;
using namespace velmaris_test;

// The group evaluation of each lane width, and whether it can run here.
template <class Array>
struct GroupEvaluation;

template <>
struct GroupEvaluation<LaneArray<4>> {
  static bool available() { return true; }
  template <int Order>
  static void evaluate(const velmaris::FieldColumns& field, const LaneArray<4>* x,
                       const LaneArray<4>* lambda, LaneArray<4>* outputs) {
    velmaris::avx2::evaluate_group<Order>(field, x, lambda, outputs);
  }
};

template <>
struct GroupEvaluation<LaneArray<8>> {
  static bool available() { return velmaris::wide_registers_available(); }
  template <int Order>
  static void evaluate(const velmaris::FieldColumns& field, const LaneArray<8>* x,
                       const LaneArray<8>* lambda, LaneArray<8>* outputs) {
    velmaris::avx512::evaluate_group<Order>(field, x, lambda, outputs);
  }
};

template <class Array>
class LaneGroups : public ::testing::Test {
 protected:
  static constexpr int width = Array::width;
  using Evaluation = GroupEvaluation<Array>;

  // Points first .. first + width - 1 as three lane arrays.
  static void pack(const std::vector<Eigen::Vector3d>& points, std::size_t first, Array* x) {
    for (int l = 0; l < width; ++l)
      for (int k = 0; k < 3; ++k) x[k].lane[l] = points[first + l][k];
  }

  // Lane l of n lane arrays against n doubles.
  static ::testing::AssertionResult lane_is(const Array* arrays, int l, const double* expected,
                                            int n) {
    double lane[9];
    for (int e = 0; e < n; ++e) lane[e] = arrays[e].lane[l];
    return same_bits(lane, expected, n);
  }

  // Every output of every lane against the one-point evaluation of its point.
  static void expect_lanes_are_single_points(const Harmonics& field,
                                             const std::vector<Eigen::Vector3d>& points,
                                             Rng& rng) {
    for (std::size_t first = 0; first + width <= points.size(); ++first) {
      SCOPED_TRACE(::testing::Message() << "points " << first << " to " << first + width - 1);
      Array x[3], lambda[3];
      pack(points, first, x);
      ASSERT_TRUE(velmaris::radii_valid(x));
      for (int l = 0; l < width; ++l)
        for (int k = 0; k < 3; ++k) lambda[k].lane[l] = uniform(rng, -2.0, 2.0);

      velmaris::FieldOutputs<1, Array> order1;
      velmaris::FieldOutputs<2, Array> order2;
      velmaris::FieldOutputs<3, Array> order3;
      Evaluation::template evaluate<1>(field.columns(), x, lambda, order1.values);
      Evaluation::template evaluate<2>(field.columns(), x, lambda, order2.values);
      Evaluation::template evaluate<3>(field.columns(), x, lambda, order3.values);
      for (int l = 0; l < width; ++l) {
        SCOPED_TRACE(::testing::Message() << "lane " << l);
        const double p[3] = {x[0].lane[l], x[1].lane[l], x[2].lane[l]};
        const double m[3] = {lambda[0].lane[l], lambda[1].lane[l], lambda[2].lane[l]};
        const Eigen::Vector3d a = acceleration(field, p);
        double a_J[3], J[9], a_adj[3], J_adj[9], g[3], H[9];
        acceleration_with_jacobian(field, p, a_J, J);
        acceleration_with_adjoints(field, p, a_adj, J_adj, g, H, m);
        EXPECT_TRUE(lane_is(order1.acceleration(), l, a.data(), 3)) << "order 1 acceleration";
        EXPECT_TRUE(lane_is(order2.acceleration(), l, a_J, 3)) << "order 2 acceleration";
        EXPECT_TRUE(lane_is(order2.jacobian(), l, J, 9)) << "order 2 Jacobian";
        EXPECT_TRUE(lane_is(order3.acceleration(), l, a_adj, 3)) << "order 3 acceleration";
        EXPECT_TRUE(lane_is(order3.jacobian(), l, J_adj, 9)) << "order 3 Jacobian";
        EXPECT_TRUE(lane_is(order3.adjoint_gradient(), l, g, 3)) << "adjoint gradient";
        EXPECT_TRUE(lane_is(order3.adjoint_hessian(), l, H, 9)) << "adjoint Hessian";
      }
    }
  }
};

using LaneWidths = ::testing::Types<LaneArray<4>, LaneArray<8>>;
TYPED_TEST_SUITE(LaneGroups, LaneWidths);

TYPED_TEST(LaneGroups, EachLaneIsTheSinglePointEvaluationBitForBit) {
  if (!TestFixture::Evaluation::available()) GTEST_SKIP() << no_wide_registers;
  Rng rng(131);
  const int shapes[][2] = {{2, 0}, {2, 2}, {3, 1}, {5, 5}, {9, 0}, {12, 5}, {20, 20}, {27, 3}};
  for_each_random_field(rng, shapes, [&](const Harmonics& field) {
    this->expect_lanes_are_single_points(field, test_points(rng, 10), rng);
  });
}

// Positions whose r^2 passes the radius test while the jets overflow to
// infinity and NaN (tiny r) or fade into subnormals and zeros (huge r), mixed
// with ordinary ones in the same group: no lane may differ from its point's
// own evaluation, not even in a sign of zero or in which NaN comes out.
TYPED_TEST(LaneGroups, OverflowAndUnderflowStayInTheirLanes) {
  if (!TestFixture::Evaluation::available()) GTEST_SKIP() << no_wide_registers;
  Rng rng(132);
  const std::vector<Eigen::Vector3d> points = {
      {1e-160, 0.0, 0.0}, {0.3, -1.2, 0.8},     {0.0, 9e153, -9e153}, {1e-40, 2e-40, -1e-40},
      {0.0, 0.0, 1e-5},   {1.3e154, 0.0, 0.0}, {-2.0, 0.0, 0.0},     {1e60, -1e60, 1e59},
      {0.0, -1e-158, 0.0}, {1.1, 0.0, -0.7},
  };
  for (const auto& shape : {std::pair{8, 8}, std::pair{30, 30}}) {
    SCOPED_TRACE(::testing::Message() << "degree " << shape.first);
    this->expect_lanes_are_single_points(
        random_field(rng, shape.first, shape.second, FieldOptions().with_scale(1.0)), points,
        rng);
  }
}

// The radius test of a group is the scalar test of each lane: two chosen
// positions side by side among ordinary ones, at every lane position. The
// test itself needs no AVX-512, so it runs at every width.
TYPED_TEST(LaneGroups, RadiusTestIsTheScalarTestOfEachLane) {
  constexpr int width = TypeParam::width;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Eigen::Vector3d positions[] = {
      {1.0, 2.0, 3.0},  {0.0, 0.0, 0.0},     {-0.0, 0.0, -0.0},  {nan, 1.0, 1.0},
      {1.0, -inf, 1.0}, {1e200, 0.0, 0.0},   {1e154, 1e154, 0.0}, {DBL_MAX, 0.0, 0.0},
      {1e-160, 0.0, 0.0}, {1e-170, 0.0, 0.0}, {1.3e154, 0.0, 0.0}, {0.0, 0.0, -2.5},
  };
  const auto scalar_test = [](const Eigen::Vector3d& p) {
    return velmaris::radius_squared_valid((p.x() * p.x() + p.y() * p.y()) + p.z() * p.z());
  };
  for (const Eigen::Vector3d& a : positions) {
    for (const Eigen::Vector3d& b : positions) {
      for (int at = 0; at < width; ++at) {
        TypeParam x[3];
        for (int l = 0; l < width; ++l) {
          const Eigen::Vector3d& p = l == at ? a : l == (at + 1) % width ? b : positions[0];
          for (int k = 0; k < 3; ++k) x[k].lane[l] = p[k];
        }
        EXPECT_EQ(velmaris::radii_valid(x), scalar_test(a) && scalar_test(b))
            << a.transpose() << " in lane " << at << ", " << b.transpose() << " beside it";
      }
    }
  }
}

// The four-lane operations, with V and W of four points side by side in
// 512-bit registers, against the same operations on the AVX2 path: every
// output lane array the same to the bit.
struct FourLaneOutputs {
  velmaris::LaneArray<4> a1[3], a2[3], J2[9], a3[3], J3[9], g3[3], H3[9];
};

FourLaneOutputs four_lane_outputs(const Harmonics& field, const velmaris::LaneArray<4>* x,
                                  const velmaris::LaneArray<4>* lambda, bool wide) {
  const VectorPath path(wide);
  FourLaneOutputs out;
  acceleration(field, x, out.a1);
  acceleration_with_jacobian(field, x, out.a2, velmaris::LaneMatrixView{out.J2, 3, 3, 3});
  acceleration_with_adjoints(field, x, out.a3, velmaris::LaneMatrixView{out.J3, 3, 3, 3}, out.g3,
                                   velmaris::LaneMatrixView{out.H3, 3, 3, 3}, lambda);
  return out;
}

TEST(LaneGroupPaths, FourLanesWithVAndWSideBySideGiveTheAvx2Bits) {
  SKIP_WITHOUT_WIDE_REGISTERS();
  Rng rng(133);
  const int shapes[][2] = {{2, 0}, {4, 4}, {9, 2}, {16, 16}, {33, 7}};
  for_each_random_field(rng, shapes, [&](const Harmonics& field) {
    const std::vector<Eigen::Vector3d> points = test_points(rng, 9);
    for (std::size_t first = 0; first + 4 <= points.size(); ++first) {
      velmaris::LaneArray<4> x[3], lambda[3];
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

bool forced_by_environment() {
  const char* forced = std::getenv("VELMARIS_HARMONICS_FORCE_AVX2");
  return forced != nullptr && std::string(forced) == "1";
}

// Left to itself, the choice is the processor's; the tests and benchmarks may
// switch, but never onto registers the processor lacks.
TEST(LaneGroupPaths, PathChoiceFollowsTheProcessorAndTheSwitch) {
  if (forced_by_environment()) GTEST_SKIP() << "the environment forces the AVX2 path";
  EXPECT_EQ(velmaris::wide_registers_in_use(), velmaris::wide_registers_available());
  const VectorPath restore(true);
  EXPECT_EQ(velmaris::wide_registers_in_use(), velmaris::wide_registers_available());
  velmaris::use_wide_registers(false);
  EXPECT_FALSE(velmaris::wide_registers_in_use());
}

// The test run of this binary with VELMARIS_HARMONICS_FORCE_AVX2=1 (see the
// CMake file) starts on the AVX2 path whatever the processor.
TEST(LaneGroupPaths, EnvironmentForcesTheAvx2Path) {
  if (!forced_by_environment())
    GTEST_SKIP() << "runs with VELMARIS_HARMONICS_FORCE_AVX2=1 in the environment";
  EXPECT_FALSE(velmaris::wide_registers_in_use());
}

}  // namespace
