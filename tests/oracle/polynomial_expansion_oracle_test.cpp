// Checks of the reference evaluation itself, before it judges anything else.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <type_traits>

#include <gtest/gtest.h>

#include "polynomial_expansion_oracle.hpp"
#include "test_fields.hpp"

namespace velmaris_test {
namespace {

// Euclidean norm; the two overloads below extend it to the Frobenius norm of a matrix and of a
// three-index tensor.
Real norm(const Vector3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Real norm(const Matrix3& a) {
  Real s = 0;
  for (const Vector3& row : a) s += norm(row) * norm(row);
  return std::sqrt(s);
}

Real norm(const Tensor3& t) {
  Real s = 0;
  for (const Matrix3& slice : t) s += norm(slice) * norm(slice);
  return std::sqrt(s);
}

// A single-term field paired with its potential written out by hand.
struct ClosedForm {
  int n, m;
  bool sine;
  std::function<Real(Real, Real, Real)> potential;
};

// Each closed form is checked at 20 points. The bound scales as r^-3, the size of a degree-two
// term.
TEST(SolidHarmonicOracle, DegreeTwoTermsMatchClosedForms) {
  const Real sqrt5 = std::sqrt(5.0L), sqrt15 = std::sqrt(15.0L);
  auto r5 = [](Real x, Real y, Real z) { return std::pow(x * x + y * y + z * z, 2.5L); };
  const std::vector<ClosedForm> forms = {
      {2, 0, false,
       [&](Real x, Real y, Real z) {
         return sqrt5 / 2 * (3 * z * z - (x * x + y * y + z * z)) / r5(x, y, z);
       }},
      {2, 1, false, [&](Real x, Real y, Real z) { return sqrt15 * x * z / r5(x, y, z); }},
      {2, 1, true, [&](Real x, Real y, Real z) { return sqrt15 * y * z / r5(x, y, z); }},
      {2, 2, false,
       [&](Real x, Real y, Real z) { return sqrt15 / 2 * (x * x - y * y) / r5(x, y, z); }},
      {2, 2, true, [&](Real x, Real y, Real z) { return sqrt15 * x * y / r5(x, y, z); }},
  };
  for (const ClosedForm& form : forms) {
    FieldCoefficients f = single_term_field(form.n, form.m, form.sine);
    const ReferenceField field(f.C, f.S, f.degree, f.order);
    for (const Point& p : test_points(11, 20)) {
      const Real expected = form.potential(p[0], p[1], p[2]);
      const Real scale = 1 / std::pow(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.5L);
      EXPECT_LE(std::abs(field.evaluate(p[0], p[1], p[2]).value - expected), 1e-17L * scale)
          << f.name << " at " << p[0] << ", " << p[1] << ", " << p[2];
    }
  }
}

// On the z axis the zonal term reduces to sqrt(5) / z^3. At z = 2 that gives the value sqrt(5)/8
// and the gradient -3 sqrt(5)/z^4 = -3 sqrt(5)/16. The zz entry is 12 sqrt(5)/z^5 = 3 sqrt(5)/8,
// split as -3 sqrt(5)/16 to x and y because the trace is zero, and zzz is -60 sqrt(5)/z^6 = -15
// sqrt(5)/16.
TEST(SolidHarmonicOracle, ZonalDegreeTwoDerivativesOnAxis) {
  FieldCoefficients f = single_term_field(2, 0, false);
  const PotentialDerivatives d = ReferenceField(f.C, f.S, 2, 0).evaluate(0, 0, 2);
  const Real sqrt5 = std::sqrt(5.0L), tol = 1e-18L;
  EXPECT_NEAR(d.value, sqrt5 / 8, tol);
  const Vector3 gradient{0, 0, -3 * sqrt5 / 16};
  const Vector3 hessian_diagonal{-3 * sqrt5 / 16, -3 * sqrt5 / 16, 3 * sqrt5 / 8};
  // d/dz of the Hessian: the adjoint Hessian for multipliers (0, 0, 1).
  const Vector3 third_z_diagonal{15 * sqrt5 / 32, 15 * sqrt5 / 32, -15 * sqrt5 / 16};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(d.gradient[i], gradient[i], tol);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(d.hessian[i][j], i == j ? hessian_diagonal[i] : 0, tol);
      EXPECT_NEAR(d.third[i][j][2], i == j ? third_z_diagonal[i] : 0, tol);
    }
  }
}

// Classical column recursion of P_nm(t) without the Condon-Shortley phase, in
// spherical coordinates: shares nothing with the polynomial expansion.
Real spherical_term(int n, int m, bool sine, Real x, Real y, Real z) {
  const Real r = std::sqrt(x * x + y * y + z * z);
  const Real t = z / r, c = std::sqrt(x * x + y * y) / r;
  Real p = 1, p_below = 0;
  // p starts as P_mm = (2m - 1)!! c^m, where c, the sine of the colatitude, is never negative;
  // p_below = 0 plays P_(m-1),m.
  for (int k = 1; k <= m; ++k) p *= (2 * k - 1) * c;
  for (int k = m + 1; k <= n; ++k) {
    // Three-term recurrence (k - m) P_k,m = (2k - 1) t P_(k-1),m - (k + m - 1) P_(k-2),m, stepping
    // the degree up to n.
    const Real next = ((2 * k - 1) * t * p - (k + m - 1) * p_below) / (k - m);
    p_below = p;
    p = next;
  }
  Real ratio = 1;
  for (int k = n - m + 1; k <= n + m; ++k) ratio /= k;
  const Real normalisation = std::sqrt((m == 0 ? 1 : 2) * (2 * n + 1) * ratio);
  const Real angle = m * std::atan2(y, x);
  // Here the angle enters through atan2 and sin or cos, and the radius as r^-(n+1), with no 2^n
  // scaling.
  return normalisation * p * (sine ? std::sin(angle) : std::cos(angle)) / std::pow(r, n + 1);
}

// Covers every term up to degree 12, cosine and sine, including the sine at m = 0, where both
// evaluations give zero.
TEST(SolidHarmonicOracle, EveryTermMatchesSphericalLegendreEvaluation) {
  const std::vector<Point> points = test_points(12, 12);
  Real worst = 0;
  for (int n = 2; n <= 12; ++n)
    for (int m = 0; m <= n; ++m)
      for (bool sine : {false, true}) {
        FieldCoefficients f = single_term_field(n, m, sine);
        const ReferenceField field(f.C, f.S, f.degree, f.order);
        for (const Point& p : points) {
          const Real expected = spherical_term(n, m, sine, p[0], p[1], p[2]);
          // Fully normalised harmonics stay below sqrt(2(2n + 1)) / r^(n+1).
          const Real r = std::sqrt(Real(p[0]) * p[0] + Real(p[1]) * p[1] + Real(p[2]) * p[2]);
          const Real scale = std::sqrt(2.0L * (2 * n + 1)) / std::pow(r, n + 1);
          // Dividing by the bound keeps the test relative across degrees whose values differ by
          // orders of magnitude.
          const Real error = std::abs(field.evaluate(p[0], p[1], p[2]).value - expected) / scale;
          worst = std::max(worst, error);
          EXPECT_LE(error, 1e-16L) << f.name << " at " << p[0] << ", " << p[1] << ", " << p[2];
        }
      }
  std::printf("worst term error against spherical Legendre: %.3Le\n", worst);
}

// Each exterior term solves Laplace's equation, so the trace of the Hessian must vanish. So must
// its gradient, the traces of the third-derivative slices. Each is measured against the norm of
// what it is traced from.
TEST(SolidHarmonicOracle, PotentialIsHarmonic) {
  const FieldCoefficients f = flat_field(13, 12, 12, 13);
  const ReferenceField field(f.C, f.S, f.degree, f.order);
  Real worst = 0;
  for (const Point& p : test_points(14, 40)) {
    const PotentialDerivatives d = field.evaluate(p[0], p[1], p[2]);
    const Real laplacian = d.hessian[0][0] + d.hessian[1][1] + d.hessian[2][2];
    Vector3 laplacian_gradient;
    for (int k = 0; k < 3; ++k)
      laplacian_gradient[k] = d.third[0][0][k] + d.third[1][1][k] + d.third[2][2][k];
    const Real error =
        std::max(std::abs(laplacian) / norm(d.hessian), norm(laplacian_gradient) / norm(d.third));
    worst = std::max(worst, error);
    EXPECT_LE(error, 1e-16L) << p[0] << ", " << p[1] << ", " << p[2];
  }
  std::printf("worst relative Laplacian: %.3Le\n", worst);
}

// Fourth-order central difference of g along axis, step h.
template <class F>
auto central_difference(const F& g, const Point& p, int axis, Real h) {
  auto at = [&](Real shift) {
    std::array<Real, 3> q{p[0], p[1], p[2]};
    q[axis] += shift;
    return g(q);
  };
  // (g(-2h) - 8 g(-h) + 8 g(h) - g(2h)) / (12 h) has an error of order h^4.
  const auto minus2 = at(-2 * h), minus1 = at(-h), plus1 = at(h), plus2 = at(2 * h);
  // Copying one sample fixes the result type before the branches below overwrite every element.
  auto result = minus2;
  // Works element-wise for a scalar, vector or matrix result.
  auto combine = [&](Real a, Real b, Real c, Real d) { return (a - 8 * b + 8 * c - d) / (12 * h); };
  // if constexpr picks the loop shape from the return type of g: a scalar, a Vector3, and
  // otherwise a Matrix3.
  if constexpr (std::is_same_v<decltype(result), Real>) {
    result = combine(minus2, minus1, plus1, plus2);
  } else if constexpr (std::is_same_v<decltype(result), Vector3>) {
    for (int i = 0; i < 3; ++i) result[i] = combine(minus2[i], minus1[i], plus1[i], plus2[i]);
  } else {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        result[i][j] = combine(minus2[i][j], minus1[i][j], plus1[i][j], plus2[i][j]);
  }
  return result;
}

// Each analytic order is checked against differences of the order below it: value to gradient,
// gradient to Hessian column, Hessian to third-derivative slice.
TEST(SolidHarmonicOracle, DerivativesMatchFiniteDifferencesOfLowerOrder) {
  const FieldCoefficients f = flat_field(15, 12, 12, 13);
  const ReferenceField field(f.C, f.S, f.degree, f.order);
  auto value = [&](const std::array<Real, 3>& q) { return field.evaluate(q[0], q[1], q[2]).value; };
  auto gradient = [&](const std::array<Real, 3>& q) {
    return field.evaluate(q[0], q[1], q[2]).gradient;
  };
  auto hessian = [&](const std::array<Real, 3>& q) {
    return field.evaluate(q[0], q[1], q[2]).hessian;
  };
  Real worst = 0;
  for (const Point& p : test_points(16, 20)) {
    const PotentialDerivatives d = field.evaluate(p[0], p[1], p[2]);
    const Real h = 1e-4L;
    Vector3 gradient_error, hessian_error, third_error;
    for (int k = 0; k < 3; ++k) {
      gradient_error[k] = central_difference(value, p, k, h) - d.gradient[k];
      // Differentiating the gradient along k gives column k of the Hessian, compared with
      // hessian[i][k]; the Hessian's slice along k is compared with third[i][j][k].
      const Vector3 column = central_difference(gradient, p, k, h);
      const Matrix3 slice = central_difference(hessian, p, k, h);
      Real h_err = 0, t_err = 0;
      for (int i = 0; i < 3; ++i) {
        h_err += std::pow(column[i] - d.hessian[i][k], 2);
        for (int j = 0; j < 3; ++j) t_err += std::pow(slice[i][j] - d.third[i][j][k], 2);
      }
      hessian_error[k] = std::sqrt(h_err);
      third_error[k] = std::sqrt(t_err);
    }
    // The worst of the three relative errors, each a norm over all three axes divided by the norm
    // of the analytic result.
    const Real error = std::max({norm(gradient_error) / norm(d.gradient),
                                 norm(hessian_error) / norm(d.hessian),
                                 norm(third_error) / norm(d.third)});
    worst = std::max(worst, error);
    EXPECT_LE(error, 1e-9L) << p[0] << ", " << p[1] << ", " << p[2];
  }
  std::printf("worst relative finite-difference mismatch: %.3Le\n", worst);
}

}  // namespace
}  // namespace velmaris_test
