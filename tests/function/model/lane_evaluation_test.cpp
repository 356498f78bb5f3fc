// The four-lane operations: lane l gives exactly what the single-point
// operation gives for the point of lane l, whatever the other lanes hold, and
// a failing lane leaves the lanes before it written and the rest untouched.

#include <array>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "field_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

using velmaris::LaneMatrixView;
using velmaris::LaneArray;

// Array buffers of the lane operations, all 32-byte aligned (LaneArray<4> is),
// prefilled with the sentinel. Lane matrix views use a column stride of 4
// lane arrays, so lane arrays 3, 7 and 11 are gaps that must stay untouched.
constexpr std::int64_t array_stride = 4;
static_assert(alignof(std::array<LaneArray<4>, 3>) == 32);

struct LaneOutputs {
  std::array<LaneArray<4>, 3> fx;
  std::array<LaneArray<4>, 3 * array_stride> jx;
  std::array<LaneArray<4>, 3> adjgrad;
  std::array<LaneArray<4>, 3 * array_stride> adjhess;

  LaneOutputs() {
    for (auto* arrays : {fx.data(), adjgrad.data()})
      for (int k = 0; k < 3; ++k) fill(arrays[k]);
    for (auto& p : jx) fill(p);
    for (auto& p : adjhess) fill(p);
  }
  static void fill(LaneArray<4>& p) {
    for (double& v : p.lane) v = sentinel;
  }
  // Three rows stored with a longer column stride, so a view that took its
  // stride from the row count would be caught.
  LaneMatrixView jx_view() { return {jx.data(), 3, 3, array_stride}; }
  LaneMatrixView adjhess_view() { return {adjhess.data(), 3, 3, array_stride}; }
};

struct LaneInputs {
  std::array<LaneArray<4>, 3> x;
  std::array<LaneArray<4>, 3> lm;

  LaneInputs(const std::array<Eigen::Vector3d, 4>& points,
             const std::array<Eigen::Vector3d, 4>& multipliers) {
    for (int l = 0; l < 4; ++l)
      for (int k = 0; k < 3; ++k) {
        x[k].lane[l] = points[l][k];
        lm[k].lane[l] = multipliers[l][k];
      }
  }
};

// Single-point results of the model itself, laid out plainly.
struct PointResults {
  Eigen::Vector3d value;  // from evaluate
  Eigen::Vector3d fx2;    // from evaluate_jacobian
  Eigen::Matrix3d jx2;
  Eigen::Vector3d fx3;  // from evaluate_adjoints
  Eigen::Matrix3d jx3;
  Eigen::Vector3d adjgrad;
  Eigen::Matrix3d adjhess;
};

PointResults single_point(const Dense& dense, const Eigen::Vector3d& p, const Eigen::Vector3d& l) {
  PointResults r;
  dense.evaluate({p.data(), 3}, {r.value.data(), 3});
  dense.evaluate_jacobian({p.data(), 3}, {r.fx2.data(), 3}, {r.jx2.data(), 3, 3, 3});
  dense.evaluate_adjoints({p.data(), 3}, {r.fx3.data(), 3}, {r.jx3.data(), 3, 3, 3},
                          {r.adjgrad.data(), 3}, {r.adjhess.data(), 3, 3, 3}, {l.data(), 3});
  return r;
}

enum class LaneOperation { value, jacobian, adjoints };
constexpr LaneOperation lane_operations[] = {LaneOperation::value, LaneOperation::jacobian,
                                             LaneOperation::adjoints};

const char* name(LaneOperation op) {
  switch (op) {
    case LaneOperation::value: return "evaluate_lanes";
    case LaneOperation::jacobian: return "evaluate_jacobian_lanes";
    case LaneOperation::adjoints: return "evaluate_adjoints_lanes";
  }
  return "";
}

void run(const Dense& dense, LaneOperation op, const LaneInputs& in, LaneOutputs& out) {
  switch (op) {
    case LaneOperation::value:
      dense.evaluate_lanes({in.x.data()}, {out.fx.data()});
      break;
    case LaneOperation::jacobian:
      dense.evaluate_jacobian_lanes({in.x.data()}, {out.fx.data()}, out.jx_view());
      break;
    case LaneOperation::adjoints:
      dense.evaluate_adjoints_lanes({in.x.data()}, {out.fx.data()}, out.jx_view(),
                                    {out.adjgrad.data()}, out.adjhess_view(), {in.lm.data()});
      break;
  }
}

// Lane l of the outputs holds exactly the single-point results `r`.
void expect_lane(LaneOperation op, const LaneOutputs& out, int l, const PointResults& r) {
  SCOPED_TRACE(::testing::Message() << name(op) << " lane " << l);
  const Eigen::Vector3d& f =
      op == LaneOperation::value ? r.value : op == LaneOperation::jacobian ? r.fx2 : r.fx3;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(f[i], out.fx[i].lane[l])) << "a " << i;
  if (op == LaneOperation::value) return;
  const Eigen::Matrix3d& j = op == LaneOperation::jacobian ? r.jx2 : r.jx3;
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(same_bits(j(i, c), out.jx[i + c * array_stride].lane[l])) << "J " << i << c;
  if (op == LaneOperation::jacobian) return;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(same_bits(r.adjgrad[i], out.adjgrad[i].lane[l])) << "g " << i;
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(same_bits(r.adjhess(i, c), out.adjhess[i + c * array_stride].lane[l]))
          << "H " << i << c;
  }
}

// Lane l of every output lane array, gaps included, still holds the sentinel.
void expect_lane_untouched(const LaneOutputs& out, int l) {
  SCOPED_TRACE(::testing::Message() << "untouched lane " << l);
  for (const auto& p : out.fx) EXPECT_TRUE(same_bits(sentinel, p.lane[l]));
  for (const auto& p : out.adjgrad) EXPECT_TRUE(same_bits(sentinel, p.lane[l]));
  for (const auto& p : out.jx) EXPECT_TRUE(same_bits(sentinel, p.lane[l]));
  for (const auto& p : out.adjhess) EXPECT_TRUE(same_bits(sentinel, p.lane[l]));
}

// Lane arrays that the operation has no business writing stay untouched in every
// lane: the gaps of the lane matrix views, and the outputs it does not have.
void expect_unused_arrays_untouched(LaneOperation op, const LaneOutputs& out) {
  for (int c = 0; c < 3; ++c) {
    for (int l = 0; l < 4; ++l) {
      EXPECT_TRUE(same_bits(sentinel, out.jx[3 + c * array_stride].lane[l]));
      EXPECT_TRUE(same_bits(sentinel, out.adjhess[3 + c * array_stride].lane[l]));
    }
  }
  for (int l = 0; l < 4; ++l) {
    if (op != LaneOperation::adjoints) {
      for (const auto& p : out.adjgrad) EXPECT_TRUE(same_bits(sentinel, p.lane[l]));
      for (const auto& p : out.adjhess) EXPECT_TRUE(same_bits(sentinel, p.lane[l]));
    }
    if (op == LaneOperation::value) {
      for (const auto& p : out.jx) EXPECT_TRUE(same_bits(sentinel, p.lane[l]));
    }
  }
}

std::vector<velmaris::Harmonics> test_fields() {
  Rng rng(31);
  std::vector<velmaris::Harmonics> fields;
  fields.push_back(c20_only_field());
  fields.push_back(random_field(rng, 4, 2, earth_like()));
  fields.push_back(random_field(rng, 12, 12, earth_like(1)));
  return fields;
}

TEST(LaneEvaluation, EachLaneEqualsTheSinglePointOperations) {
  Rng rng(32);
  for (const velmaris::Harmonics& field : test_fields()) {
    const FunctionHandle model = velmaris::make_function_model(field);
    const Dense& dense = *model;
    for (int trial = 0; trial < 4; ++trial) {
      std::array<Eigen::Vector3d, 4> points, multipliers;
      for (int l = 0; l < 4; ++l) {
        points[l] = random_point(rng, 0.8, 6.0);
        multipliers[l] = random_multipliers(rng);
      }
      if (trial == 0) points[1] = {0.0, 0.0, 1.5};  // on the axis
      const LaneInputs in(points, multipliers);
      for (LaneOperation op : lane_operations) {
        LaneOutputs out;
        run(dense, op, in, out);
        for (int l = 0; l < 4; ++l) expect_lane(op, out, l, single_point(dense, points[l], multipliers[l]));
        expect_unused_arrays_untouched(op, out);
      }
    }
  }
}

// Lanes whose jets overflow to infinity and NaN (tiny radius) or underflow
// (huge radius) next to ordinary ones: still each lane's own single-point
// bits.
TEST(LaneEvaluation, OverflowingLanesEqualTheSinglePointOperations) {
  Rng rng(37);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 10, 10,
                                                                          earth_like()));
  const Dense& dense = *model;
  const std::array<Eigen::Vector3d, 4> points = {
      Eigen::Vector3d{1e-160, 0.0, 0.0}, random_point(rng), Eigen::Vector3d{1e-40, 2e-40, -1e-40},
      Eigen::Vector3d{0.0, 9e153, -9e153}};
  std::array<Eigen::Vector3d, 4> multipliers;
  for (auto& l : multipliers) l = random_multipliers(rng);
  const LaneInputs in(points, multipliers);
  for (LaneOperation op : lane_operations) {
    LaneOutputs out;
    run(dense, op, in, out);
    for (int l = 0; l < 4; ++l)
      expect_lane(op, out, l, single_point(dense, points[l], multipliers[l]));
  }
}

TEST(LaneEvaluation, FourEqualLanesGiveFourCopies) {
  Rng rng(33);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 9, 4, earth_like()));
  const Eigen::Vector3d p = random_point(rng);
  const Eigen::Vector3d l = random_multipliers(rng);
  const LaneInputs in({p, p, p, p}, {l, l, l, l});
  const PointResults r = single_point(*model, p, l);
  for (LaneOperation op : lane_operations) {
    LaneOutputs out;
    run(*model, op, in, out);
    for (int lane = 0; lane < 4; ++lane) expect_lane(op, out, lane, r);
  }
}

// Keep one lane fixed and change everything else: the fixed lane's results
// must not move by a single bit.
TEST(LaneEvaluation, LaneResultsDoNotDependOnTheOtherLanes) {
  Rng rng(34);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 12, 8,
                                                                          earth_like()));
  const Dense& dense = *model;
  for (int fixed = 0; fixed < 4; ++fixed) {
    const Eigen::Vector3d p = random_point(rng);
    const Eigen::Vector3d l = random_multipliers(rng);
    const PointResults r = single_point(dense, p, l);
    for (int trial = 0; trial < 3; ++trial) {
      std::array<Eigen::Vector3d, 4> points, multipliers;
      for (int k = 0; k < 4; ++k) {
        points[k] = random_point(rng, 1.0, 1e3);
        multipliers[k] = 1e3 * random_multipliers(rng);
      }
      points[fixed] = p;
      multipliers[fixed] = l;
      const LaneInputs in(points, multipliers);
      for (LaneOperation op : lane_operations) {
        LaneOutputs out;
        run(dense, op, in, out);
        expect_lane(op, out, fixed, r);
      }
    }
  }
}

TEST(LaneEvaluation, FailingLaneLeavesEarlierLanesWrittenAndLaterLanesUntouched) {
  Rng rng(35);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 7, 5, earth_like()));
  const Dense& dense = *model;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Eigen::Vector3d rejected[] = {{0.0, 0.0, 0.0}, {nan, 0.5, 0.5}};
  for (int failing = 0; failing < 4; ++failing) {
    for (const Eigen::Vector3d& bad : rejected) {
      std::array<Eigen::Vector3d, 4> points, multipliers;
      for (int k = 0; k < 4; ++k) {
        points[k] = random_point(rng);
        multipliers[k] = random_multipliers(rng);
      }
      points[failing] = bad;
      const LaneInputs in(points, multipliers);
      for (LaneOperation op : lane_operations) {
        SCOPED_TRACE(::testing::Message() << name(op) << " failing lane " << failing);
        LaneOutputs out;
        EXPECT_TRUE(throws_invalid_argument([&] { run(dense, op, in, out); }, bad_radius_message));
        for (int l = 0; l < failing; ++l)
          expect_lane(op, out, l, single_point(dense, points[l], multipliers[l]));
        for (int l = failing; l < 4; ++l) expect_lane_untouched(out, l);
        expect_unused_arrays_untouched(op, out);
      }
    }
  }
}

// A function clone's lane operations give what its source's single-point
// operations give.
TEST(LaneEvaluation, FunctionCloneGivesTheSameLanes) {
  Rng rng(36);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 11, 3,
                                                                          earth_like()));
  const FunctionHandle clone = function_clone(*model);
  std::array<Eigen::Vector3d, 4> points, multipliers;
  for (int k = 0; k < 4; ++k) {
    points[k] = random_point(rng);
    multipliers[k] = random_multipliers(rng);
  }
  const LaneInputs in(points, multipliers);
  for (LaneOperation op : lane_operations) {
    LaneOutputs out;
    run(*clone, op, in, out);
    for (int l = 0; l < 4; ++l) expect_lane(op, out, l, single_point(*model, points[l], multipliers[l]));
  }
}

}  // namespace
}  // namespace velmaris_test
