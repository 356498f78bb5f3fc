// A point the field cannot be evaluated at, in the middle of a batch: the
// error leaves at once, earlier points are complete, the failing point's
// outputs are zero, nothing of it reaches the KKT matrix, and no column
// mutex stays held. Points are evaluated four at a time, so the failing point
// takes every place in a group of four, and the places after the last whole
// group.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"
#include "exception_checks.hpp"

namespace velmaris_test {
namespace {

struct FailureCase {
  ModelKind kind;
  Op op;
};

std::string failure_case_name(const testing::TestParamInfo<FailureCase>& info) {
  return std::string(info.param.kind == ModelKind::function ? "Function_" : "Constraint_") +
         op_name(info.param.op);
}

std::vector<FailureCase> all_failure_cases() {
  std::vector<FailureCase> cases;
  for (ModelKind kind : {ModelKind::function, ModelKind::constraint})
    for (Op op : all_ops) cases.push_back({kind, op});
  return cases;
}

class BatchFailure : public testing::TestWithParam<FailureCase> {};

INSTANTIATE_TEST_SUITE_P(AllOperations, BatchFailure, testing::ValuesIn(all_failure_cases()),
                         failure_case_name);

TEST_P(BatchFailure, StopsAtThePointAndLeavesItsOutputsZero) {
  const FailureCase c = GetParam();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Eigen::Vector3d bad_positions[] = {{0, 0, 0}, {nan, 1, 1}, {1, inf, 1}};

  Rng rng(501);
  const Harmonics field = random_field(rng, 7, 7);
  const Models models = make_models(field, c.kind);
  const Batch good = make_batch(rng, {62});

  // Places 0 to 3 of a group, and both points after the last group.
  for (const std::size_t failing : {0, 21, 22, 23, 24, 60, 61}) {
    for (const Eigen::Vector3d& bad : bad_positions) {
      SCOPED_TRACE(testing::Message() << "point " << failing << " at " << bad.transpose());
      // The failing point reads its own block, locked, set to the bad position.
      Batch b = good;
      const auto base = static_cast<std::int32_t>(b.X.size());
      for (int k = 0; k < 3; ++k) b.X.push_back(bad[k]);
      for (int k = 0; k < 3; ++k) b.lock_index.push_back(k);
      b.points[failing].inputs = {base, base + 1, base + 2};
      b.points[failing].input_contiguous = 1;

      Batch before = b;
      before.points.resize(failing);
      const std::vector<PointReference> refs = references(models.dense(), before);

      Workspace w =
          make_workspace(models.solver(), b, false, [](std::int32_t k) { return 1.0 + k % 5; });
      const bool hessian = c.op == Op::value_gradient_jacobian_hessian;
      const auto expected = expected_kkt(w.system.kkt, before, refs, kkt_terms_of(c.op));
      try {
        run_operation(models.solver(), c.op, b, w);
        ADD_FAILURE() << "no exception";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), velmaris_test::bad_radius_message);
      }

      for (std::size_t p = 0; p < b.points.size(); ++p) {
        for (int k = 0; k < 3; ++k) {
          const double fx = w.FX[b.points[p].output_offset + k];
          const double agx = w.AGX[b.points[p].gradient_offset + k];
          if (p < failing) {
            const PointReference& r = refs[p];
            const double value =
                c.op == Op::value ? r.value[k] : hessian ? r.value3[k] : r.value2[k];
            EXPECT_EQ(fx, value) << "point " << p;
            if (writes_gradient(c.op)) {
              EXPECT_EQ(agx, hessian ? r.gradient3[k] : r.gradient2[k]) << "point " << p;
            }
          } else if (p == failing) {
            EXPECT_EQ(fx, 0.0);
            EXPECT_EQ(agx, writes_gradient(c.op) ? 0.0 : untouched);
          } else {
            EXPECT_EQ(fx, untouched) << "point " << p;
            EXPECT_EQ(agx, untouched) << "point " << p;
          }
        }
      }
      expect_kkt_values(w.system.kkt, expected);
      expect_all_mutexes_free(w.mutexes);
    }
  }
}

}  // namespace
}  // namespace velmaris_test
