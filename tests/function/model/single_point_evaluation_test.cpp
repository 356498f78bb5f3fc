// evaluate, evaluate_jacobian and evaluate_adjoints through views: results
// equal, bit for bit, the field's own evaluations; only the element pointers
// and column strides of the views are used; a failing point touches nothing.

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "field_evaluations.hpp"
#include "field_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

using velmaris::MatrixView;
using velmaris::VectorView;

// Views over buffers larger than the results, filled with the sentinel, so
// that any write outside the result elements shows. Matrix views get a column
// stride (the rows themselves, or more) and deliberately wrong row and column
// counts (0): only the element pointer and the stride may be read. Vector
// views get a wrong size.
constexpr std::int64_t default_stride = 5;
// A stride of 3 packs the columns with no gap; 4, 5 and 7 leave gaps between columns that must
// keep the sentinel.
constexpr std::array<std::int64_t, 4> strides = {3, 4, 5, 7};

// Each matrix buffer holds one leading guard, three columns a stride apart, and trailing guards:
// with stride 3 it has 11 elements, with results at 1 to 9 and guards at 0 and 10. Each vector has
// results at 1 to 3 and guards at 0 and 4 to 6.
struct Outputs {
  std::int64_t stride;
  std::array<double, 7> fx;
  std::vector<double> jx;
  std::array<double, 7> adjgrad;
  std::vector<double> adjhess;

  explicit Outputs(std::int64_t stride = default_stride)
      : stride(stride), jx(3 * stride + 2, sentinel), adjhess(3 * stride + 2, sentinel) {
    fx.fill(sentinel);
    adjgrad.fill(sentinel);
  }
  // Results start one element in, so writes before the start show too.
  VectorView<double> fx_view() { return {fx.data() + 1, -1}; }
  MatrixView jx_view() { return {jx.data() + 1, 0, 0, stride}; }
  VectorView<double> adjgrad_view() { return {adjgrad.data() + 1, 0}; }
  MatrixView adjhess_view() { return {adjhess.data() + 1, 0, 0, stride}; }

  // Undo the one-element offset and read column-major with the column stride; for example, j(2, 1)
  // at stride 5 reads jx[1 + 2 + 5], that is jx[8].
  double f(int i) const { return fx[1 + i]; }
  double j(int r, int c) const { return jx[1 + r + c * stride]; }
  double g(int i) const { return adjgrad[1 + i]; }
  double h(int r, int c) const { return adjhess[1 + r + c * stride]; }
};

// Every element outside the results still holds the sentinel.
void expect_only_results_written(const std::array<double, 7>& vector) {
  // Index 0 and indices 4 to 6 are the guards.
  EXPECT_TRUE(same_bits(sentinel, vector[0]));
  for (std::size_t k = 4; k < vector.size(); ++k) EXPECT_TRUE(same_bits(sentinel, vector[k]));
}

void expect_only_results_written(const std::vector<double>& matrix, std::int64_t stride) {
  for (std::size_t k = 0; k < matrix.size(); ++k) {
    // e is the offset from the view's start, e % stride the row and e / stride the column. At
    // stride 4, k = 5 gives e = 4, row 0 of column 1, a result, while k = 4 gives e = 3, row 3, a
    // gap. The e >= 0 test matters because for k = 0, e = -1 gives remainder -1 and quotient 0 in
    // C++, which would otherwise pass as a result.
    const std::int64_t e = std::int64_t(k) - 1;
    const bool result = e >= 0 && e % stride < 3 && e / stride < 3;
    if (!result) {
      EXPECT_TRUE(same_bits(sentinel, matrix[k])) << "element " << k;
    }
  }
}

template <typename Buffer>
void expect_all_sentinel(const Buffer& buffer) {
  for (double v : buffer) EXPECT_TRUE(same_bits(sentinel, v));
}

// An input view into a larger buffer, with a wrong size.
struct Input {
  std::array<double, 5> storage;
  // The coordinates sit at 1 to 3 between 99.0 guards, and the view's size is 0, so only its
  // pointer can give the right point; data() hands that same pointer to the reference evaluations.
  explicit Input(const Eigen::Vector3d& p) : storage{99.0, p[0], p[1], p[2], 99.0} {}
  VectorView<const double> view() const { return {storage.data() + 1, 0}; }
  const double* data() const { return storage.data() + 1; }
};

std::vector<velmaris::Harmonics> test_fields() {
  // A fixed seed makes every call return the same fields: the C(2, 0)-only field, then random
  // fields from degree 2 to 12, zonal and full order.
  Rng rng(21);
  std::vector<velmaris::Harmonics> fields;
  fields.push_back(c20_only_field());
  fields.push_back(random_field(rng, 2, 2, earth_like()));
  fields.push_back(random_field(rng, 5, 3, earth_like(1)));
  fields.push_back(random_field(rng, 12, 0, earth_like()));
  fields.push_back(random_field(rng, 12, 12, earth_like(2)));
  return fields;
}

std::vector<Eigen::Vector3d> test_points() {
  Rng rng(22);
  // The fixed points lie on each axis, in the equatorial plane and just above it at z = 1e-3; six
  // random points follow, the same on every call.
  std::vector<Eigen::Vector3d> points = {{0.0, 0.0, 2.0}, {1.7, 0.0, 0.0}, {0.0, -3.1, 0.0},
                                         {-1.2, 0.9, 0.0}, {0.3, -0.4, 1e-3}};
  for (int i = 0; i < 6; ++i) points.push_back(random_point(rng));
  return points;
}

// The three operations, checked against the field's local form.
void check_single_point_operations(const Dense& dense, const velmaris::Harmonics& field,
                                   const Eigen::Vector3d& p, const Eigen::Vector3d& l,
                                   std::int64_t stride = default_stride) {
  const Input x(p);
  const Input lm(l);

  // Reference results from the field's own routines, with 3 by 3 matrices stored column-major, so
  // entry (i, c) sits at i + 3 * c.
  const Eigen::Vector3d a = acceleration(field, x.data());
  std::array<double, 3> a2, g3;
  std::array<double, 9> j2, j3, h3;
  std::array<double, 3> a3;
  acceleration_with_jacobian(field, x.data(), a2.data(), j2.data());
  acceleration_with_adjoints(field, x.data(), a3.data(), j3.data(), g3.data(), h3.data(),
                                   lm.data());

  {
    Outputs out(stride);
    dense.evaluate(x.view(), out.fx_view());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(a[i], out.f(i))) << "evaluate " << i;
    expect_only_results_written(out.fx);
    // Plain evaluate must leave the Jacobian buffer entirely untouched.
    expect_all_sentinel(out.jx);
  }
  {
    Outputs out(stride);
    dense.evaluate_jacobian(x.view(), out.fx_view(), out.jx_view());
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(same_bits(a2[i], out.f(i))) << "evaluate_jacobian a " << i;
      for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(same_bits(j2[i + 3 * c], out.j(i, c))) << "evaluate_jacobian J " << i << c;
    }
    expect_only_results_written(out.fx);
    expect_only_results_written(out.jx, out.stride);
  }
  {
    Outputs out(stride);
    // All four outputs are filled in one call, with the multipliers read through a view of wrong
    // size, like the input.
    dense.evaluate_adjoints(x.view(), out.fx_view(), out.jx_view(), out.adjgrad_view(),
                            out.adjhess_view(), lm.view());
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(same_bits(a3[i], out.f(i))) << "evaluate_adjoints a " << i;
      EXPECT_TRUE(same_bits(g3[i], out.g(i))) << "evaluate_adjoints g " << i;
      for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(same_bits(j3[i + 3 * c], out.j(i, c))) << "evaluate_adjoints J " << i << c;
        EXPECT_TRUE(same_bits(h3[i + 3 * c], out.h(i, c))) << "evaluate_adjoints H " << i << c;
      }
    }
    expect_only_results_written(out.fx);
    expect_only_results_written(out.jx, out.stride);
    expect_only_results_written(out.adjgrad);
    expect_only_results_written(out.adjhess, out.stride);
  }
}

TEST(SinglePointEvaluation, MatchesTheFieldBitForBitThroughViews) {
  Rng rng(23);
  for (const velmaris::Harmonics& field : test_fields()) {
    SCOPED_TRACE(::testing::Message() << "degree " << field.degree << " order " << field.order);
    const FunctionHandle model = velmaris::make_function_model(field);
    for (const Eigen::Vector3d& p : test_points()) {
      SCOPED_TRACE(::testing::Message() << "point " << p.transpose());
      const Eigen::Vector3d l = random_multipliers(rng);
      // Every field is checked at every point and every column stride, with fresh multipliers for
      // each point.
      for (std::int64_t stride : strides) {
        SCOPED_TRACE(::testing::Message() << "column stride " << stride);
        check_single_point_operations(*model, field, p, l, stride);
      }
    }
  }
}

TEST(SinglePointEvaluation, ClonedFunctionModelEvaluatesLikeItsSource) {
  Rng rng(24);
  const velmaris::Harmonics field = random_field(rng, 10, 7, earth_like());
  const FunctionHandle source = velmaris::make_function_model(field);
  const FunctionHandle clone = function_clone(*source);
  for (const Eigen::Vector3d& p : test_points()) {
    // The clone is checked against the source field, so it must carry the same coefficients.
    check_single_point_operations(*clone, field, p, random_multipliers(rng));
  }
}

// An oracle independent of the recursion: the C(2, 0)-only potential
// differentiated by hand.
TEST(SinglePointEvaluation, AgreesWithTheClosedFormOfTheC20Field) {
  const FunctionHandle model = velmaris::make_function_model(c20_only_field());
  Rng rng(25);
  for (const Eigen::Vector3d& p : test_points()) {
    SCOPED_TRACE(::testing::Message() << "point " << p.transpose());
    const Eigen::Vector3d l = random_multipliers(rng);
    const C20Derivatives d = c20_derivatives(p);
    // c20_derivatives supplies the hand-derived gradient, Hessian and third derivatives at p; the
    // expected adjoint gradient is the Hessian times the multipliers.
    const Eigen::Matrix3d expected_adjhess = d.adjoint_hessian(l);
    const Eigen::Vector3d expected_adjgrad = d.hessian * l;

    Eigen::Vector3d fx, adjgrad;
    Eigen::Matrix3d jx, adjhess;
    // Here the views have their true sizes and a stride of 3, laid over Eigen's column-major
    // storage.
    model->evaluate_adjoints({p.data(), 3}, {fx.data(), 3}, {jx.data(), 3, 3, 3},
                             {adjgrad.data(), 3}, {adjhess.data(), 3, 3, 3}, {l.data(), 3});
    // Each tolerance is relative to the expected result's size; the adjoint Hessian's bound uses
    // the three third-derivative slices and the multiplier norm.
    const double tol = 1e-13;
    EXPECT_LE((fx - d.gradient).norm(), tol * d.gradient.norm());
    EXPECT_LE((jx - d.hessian).norm(), tol * d.hessian.norm());
    EXPECT_LE((adjgrad - expected_adjgrad).norm(), tol * (d.hessian.norm() * l.norm()));
    EXPECT_LE((adjhess - expected_adjhess).norm(),
              tol * (d.third[0].norm() + d.third[1].norm() + d.third[2].norm()) * l.norm());

    Eigen::Vector3d value;
    model->evaluate({p.data(), 3}, {value.data(), 3});
    EXPECT_LE((value - d.gradient).norm(), tol * d.gradient.norm());
  }
}

TEST(SinglePointEvaluation, KnownValuesOfTheC20FieldOnTheAxis) {
  const FunctionHandle model = velmaris::make_function_model(c20_only_field());
  const Eigen::Vector3d p(0.0, 0.0, 2.0);
  Eigen::Vector3d fx;
  Eigen::Matrix3d jx;
  model->evaluate_jacobian({p.data(), 3}, {fx.data(), 3}, {jx.data(), 3, 3, 3});
  // k = 3 * sqrt(5) / 16, about 0.419; on the axis at z = 2 the acceleration points along -z with
  // size k, and the Jacobian is diagonal with entries -k, -k and 2k, which sum to zero.
  const double k = 3.0 * std::sqrt(5.0) / 16.0;
  const double tol = 1e-15;
  EXPECT_NEAR(fx[0], 0.0, tol);
  EXPECT_NEAR(fx[1], 0.0, tol);
  EXPECT_NEAR(fx[2], -k, tol);
  const Eigen::Matrix3d expected = Eigen::Vector3d(-k, -k, 2.0 * k).asDiagonal();
  EXPECT_LE((jx - expected).cwiseAbs().maxCoeff(), tol);
}

// Positions the radius test rejects.
std::vector<Eigen::Vector3d> rejected_points() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The origin with both signs of zero, a NaN component, an infinite component, and a component
  // whose square, 1e400, exceeds the largest double.
  return {{0.0, 0.0, 0.0}, {-0.0, 0.0, -0.0}, {nan, 1.0, 1.0}, {1.0, -inf, 0.0}, {1e200, 0.0, 0.0}};
}

TEST(SinglePointEvaluation, RejectedPositionThrowsAndLeavesEveryOutputUntouched) {
  Rng rng(26);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 8, 8, earth_like()));
  const Dense& dense = *model;
  const Input lm(random_multipliers(rng));
  for (const Eigen::Vector3d& p : rejected_points()) {
    SCOPED_TRACE(::testing::Message() << "point " << p.transpose());
    const Input x(p);
    // Buffers at the tightest stride, 3; each of the three operations must throw invalid_argument
    // with bad_radius_message.
    Outputs out(strides[0]);
    EXPECT_TRUE(throws_invalid_argument([&] { dense.evaluate(x.view(), out.fx_view()); },
                                        bad_radius_message));
    EXPECT_TRUE(throws_invalid_argument(
        [&] { dense.evaluate_jacobian(x.view(), out.fx_view(), out.jx_view()); },
        bad_radius_message));
    EXPECT_TRUE(throws_invalid_argument(
        [&] {
          dense.evaluate_adjoints(x.view(), out.fx_view(), out.jx_view(), out.adjgrad_view(),
                                  out.adjhess_view(), lm.view());
        },
        bad_radius_message));
    // Every buffer, result positions included, still holds only the sentinel, so a rejected point
    // is refused before anything is written.
    expect_all_sentinel(out.fx);
    expect_all_sentinel(out.jx);
    expect_all_sentinel(out.adjgrad);
    expect_all_sentinel(out.adjhess);
  }
}

// Outputs are overwritten, never accumulated: calling twice into the same
// buffers gives the same bits as calling once.
TEST(SinglePointEvaluation, OutputsAreOverwritten) {
  Rng rng(27);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 6, 6, earth_like()));
  const Input x(random_point(rng));
  const Input lm(random_multipliers(rng));
  Outputs once, twice;
  // once receives one call and twice receives two, since twice is listed twice; every element,
  // guards included, must then match bit for bit.
  for (Outputs* out : {&once, &twice, &twice}) {
    model->evaluate_adjoints(x.view(), out->fx_view(), out->jx_view(), out->adjgrad_view(),
                             out->adjhess_view(), lm.view());
  }
  for (std::size_t k = 0; k < once.jx.size(); ++k) {
    EXPECT_TRUE(same_bits(once.jx[k], twice.jx[k]));
    EXPECT_TRUE(same_bits(once.adjhess[k], twice.adjhess[k]));
  }
  for (std::size_t k = 0; k < once.fx.size(); ++k) {
    EXPECT_TRUE(same_bits(once.fx[k], twice.fx[k]));
    EXPECT_TRUE(same_bits(once.adjgrad[k], twice.adjgrad[k]));
  }
}

}  // namespace
}  // namespace velmaris_test
