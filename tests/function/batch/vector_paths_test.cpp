// The batch operations on eight lanes (AVX-512) against the same operations on
// four (AVX2), in one process: values, adjoint gradients and every KKT value
// the same to the bit, for batches that fill eight-point groups, four-point
// groups and single points, and for a batch that fails part way.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"
#include "bit_comparison.hpp"
#include "vector_path.hpp"

namespace velmaris_test {
namespace {

using velmaris_test::same_bits;
using velmaris_test::VectorPath;

struct Outcome {
  std::vector<double> FX, AGX, kkt;
  bool threw = false;
};

Outcome run_on(bool wide, const Models& models, Op op, const Batch& b) {
  const VectorPath path(wide);
  Workspace w = make_workspace(models.solver(), b, false,
                               [](std::int32_t k) { return 0.125 * (k % 7); });
  Outcome out;
  try {
    run_operation(models.solver(), op, b, w);
  } catch (const std::invalid_argument&) {
    out.threw = true;
  }
  out.FX = w.FX;
  out.AGX = w.AGX;
  out.kkt.assign(w.system.kkt.valuePtr(), w.system.kkt.valuePtr() + w.system.kkt.nonZeros());
  return out;
}

void expect_same_outcome(const Outcome& wide, const Outcome& four) {
  EXPECT_EQ(wide.threw, four.threw);
  ASSERT_EQ(wide.FX.size(), four.FX.size());
  ASSERT_EQ(wide.kkt.size(), four.kkt.size());
  EXPECT_TRUE(same_bits(wide.FX.data(), four.FX.data(), static_cast<int>(wide.FX.size())))
      << "values";
  EXPECT_TRUE(same_bits(wide.AGX.data(), four.AGX.data(), static_cast<int>(wide.AGX.size())))
      << "adjoint gradients";
  EXPECT_TRUE(same_bits(wide.kkt.data(), four.kkt.data(), static_cast<int>(wide.kkt.size())))
      << "KKT values";
}

TEST(VectorPaths, EightLanesGiveTheFourLaneResultsBitForBit) {
  SKIP_WITHOUT_WIDE_REGISTERS();
  Rng rng(141);
  for (const auto& shape : {std::pair{2, 0}, std::pair{9, 9}, std::pair{23, 17}}) {
    const Harmonics field = random_field(rng, shape.first, shape.second);
    const Models models = make_models(field);
    for (const int point_count : {1, 7, 8, 9, 12, 16, 21, 301}) {
      const Batch b = make_batch(rng, {point_count});
      for (Op op : all_ops) {
        SCOPED_TRACE(testing::Message() << op_name(op) << ", degree " << shape.first << ", "
                                        << point_count << " points");
        expect_same_outcome(run_on(true, models, op, b), run_on(false, models, op, b));
      }
    }
  }
}

// A point at the origin fails the radius test: whether it sits in a group of
// eight, of four or among the last points, both paths leave the same outputs
// written and the same KKT values added before the failure.
TEST(VectorPaths, FailurePartWayLeavesTheSameOutputs) {
  SKIP_WITHOUT_WIDE_REGISTERS();
  Rng rng(142);
  const Models models = make_models(random_field(rng, 7, 7));
  for (const int failing : {0, 3, 6, 9, 13, 18}) {
    Batch b = make_batch(rng, {19});
    place_at_origin(b, failing);
    for (Op op : all_ops) {
      SCOPED_TRACE(testing::Message() << op_name(op) << ", failing point " << failing);
      const Outcome wide = run_on(true, models, op, b);
      EXPECT_TRUE(wide.threw);
      expect_same_outcome(wide, run_on(false, models, op, b));
    }
  }
}

}  // namespace
}  // namespace velmaris_test
