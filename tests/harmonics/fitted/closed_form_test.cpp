// The fitted field against closed forms: a residual that the cells' Chebyshev
// polynomials represent exactly gives the closed form's value and
// derivatives (differentiated independently, by dual numbers in long double);
// with no residual and the exact part at the full degree the inside is the
// exact series; outside the shell it is the full field to the bit.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bit_comparison.hpp"
#include "close_comparison.hpp"
#include "dual_number_oracle.hpp"
#include "fitted/fitted_potential.hpp"
#include "random_field.hpp"
#include "random_numbers.hpp"
#include "test_fit.hpp"

namespace {

using namespace velmaris_test;
using velmaris::FittedPotential;

// The bounds leave room for the interpolated coefficients' rounding, which
// the cells' scale factors (up to 2 / (s_high - s_low) per derivative in s)
// amplify.

// A polynomial of degree 3 in each of xi, eta and s.
template <class T>
T residual_polynomial(T xi, T eta, T s) {
  auto c = [](long double v) { return lift<T>(v); };
  return c(0.3L) + c(0.2L) * xi * eta * s - c(0.7L) * xi * xi * xi * s +
         c(0.4L) * eta * eta * s * s + c(0.5L) * s * s * s * xi * eta * eta;
}

// The face's axis and in-face components, written out per face.
template <class T>
void face_components(int face, T x, T y, T z, T& a, T& u, T& v) {
  const T zero = lift<T>(0.0L);
  switch (face) {
    case 0: a = x, u = y, v = z; break;
    case 1: a = y, u = zero - x, v = z; break;
    case 2: a = zero - x, u = zero - y, v = z; break;
    case 3: a = zero - y, u = x, v = z; break;
    case 4: a = z, u = y, v = zero - x; break;
    default: a = zero - z, u = y, v = x; break;
  }
}

int face_of(const Eigen::Vector3d& p) {
  const Eigen::Vector3d m = p.cwiseAbs();
  if (m.x() >= m.y() && m.x() >= m.z()) return p.x() > 0 ? 0 : 2;
  if (m.y() >= m.z()) return p.y() > 0 ? 1 : 3;
  return p.z() > 0 ? 4 : 5;
}

// Every cell's coefficients interpolate the polynomial in its own local
// coordinates.
void fill_with_polynomial(TestFit& fit) {
  for (std::size_t l = 0; l < fit.layer_cells.size(); ++l) {
    const std::int64_t k = fit.layer_cells[l];
    const double s_low = fit.layer_s[l + 1], s_high = fit.layer_s[l];
    for (std::int64_t face = 0; face < 6; ++face)
      for (std::int64_t i = 0; i < k; ++i)
        for (std::int64_t j = 0; j < k; ++j) {
          const std::int64_t cell = fit.layer_first_cell[l] + (face * k + i) * k + j;
          interpolate(fit.cell(cell), fit.p, [&](double tx, double te, double ts) {
            const double xi = (tx + 2.0 * i + 1.0) / k - 1.0;
            const double eta = (te + 2.0 * j + 1.0) / k - 1.0;
            const double s = s_low + (ts + 1.0) * (s_high - s_low) / 2.0;
            return residual_polynomial(xi, eta, s);
          });
        }
  }
}

class ClosedForm : public ::testing::Test {
 protected:
  Rng rng{2811};
  velmaris::Harmonics full = random_field(rng, 8, 8);
  TestFit fit{{1.1, 1.4, 2.0}, {1, 2}, 3};
};

TEST_F(ClosedForm, PolynomialResidualGivesClosedFormDerivatives) {
  fill_with_polynomial(fit);
  const velmaris::Harmonics exact = truncated(full, 2);
  const FittedPotential field(fit.view(), exact, full);
  for (int n = 0; n < 60; ++n) {
    const Eigen::Vector3d p = random_point(rng, 1.1, 2.0);
    const Eigen::Vector3d lambda = random_multipliers(rng);
    const int face = face_of(p);
    const Derivatives d = differentiate(
        [&](Dual3 x, Dual3 y, Dual3 z) {
          Dual3 a, u, v;
          face_components(face, x, y, z, a, u, v);
          const Dual3 s = lift<Dual3>(1.0L) / sqrt(x * x + y * y + z * z);
          return solid_harmonic_potential(exact, x, y, z) + residual_polynomial(u / a, v / a, s);
        },
        p.x(), p.y(), p.z());
    double gradient[3], hessian[9], adjoint[9];
    for (int i = 0; i < 3; ++i) {
      gradient[i] = double(d.gradient[i]);
      for (int j = 0; j < 3; ++j) {
        hessian[i + 3 * j] = double(d.hessian[i][j]);
        long double h = 0;
        for (int l = 0; l < 3; ++l) h += lambda[l] * d.third[i][j][l];
        adjoint[i + 3 * j] = double(h);
      }
    }
    const auto out = field.evaluate_point<3>(p.data(), lambda.data());
    EXPECT_TRUE(close_to(out.acceleration(), gradient, 3, 1e-12, double(d.gradient_scale())))
        << p.transpose();
    EXPECT_TRUE(close_to(out.jacobian(), hessian, 9, 1e-12, double(d.hessian_scale())))
        << p.transpose();
    EXPECT_TRUE(close_to(out.adjoint_hessian(), adjoint, 9, 1e-11,
                         double(d.third_scale()) * lambda.lpNorm<1>()))
        << p.transpose();
    EXPECT_NEAR(field.total_jet<1>(p.data()).c[0], double(d.value), 1e-14);
  }
}

// Zero residual, exact part of the full degree: the inside is the exact
// series itself (the zero residual adds nothing that changes a value).
TEST_F(ClosedForm, ZeroResidualWithFullExactPartIsTheExactSeries) {
  const FittedPotential field(fit.view(), full, full);
  for (int n = 0; n < 30; ++n) {
    const Eigen::Vector3d p = random_point(rng, 1.1, 2.0);
    const Eigen::Vector3d lambda = random_multipliers(rng);
    ASSERT_TRUE(field.inside(p.data()));
    const auto fitted = field.evaluate_point<3>(p.data(), lambda.data());
    const auto exact = full.evaluate_point<3>(p.data(), lambda.data());
    EXPECT_TRUE(same_values(fitted.values, exact.values, fitted.size)) << p.transpose();
  }
}

// Outside the shell, below and above it, every order is the full field's to
// the bit, whatever the cells hold.
TEST_F(ClosedForm, OutsideTheShellIsTheFullFieldToTheBit) {
  fill_with_polynomial(fit);
  const FittedPotential field(fit.view(), truncated(full, 2), full);
  std::vector<Eigen::Vector3d> points;
  for (int n = 0; n < 20; ++n) points.push_back(random_point(rng, 1.0, 1.0999));
  for (int n = 0; n < 20; ++n) points.push_back(random_point(rng, 2.0001, 30.0));
  points.push_back(Eigen::Vector3d(0, 0, 1.1 * (1 - 4e-16)));
  points.push_back(Eigen::Vector3d(2.0 * (1 + 4e-16), 0, 0));
  for (const Eigen::Vector3d& p : points) {
    ASSERT_FALSE(field.inside(p.data())) << p.transpose();
    const Eigen::Vector3d lambda = random_multipliers(rng);
    const auto f1 = field.evaluate_point<1>(p.data());
    const auto e1 = full.evaluate_point<1>(p.data());
    EXPECT_TRUE(same_bits(f1.values, e1.values, f1.size));
    const auto f2 = field.evaluate_point<2>(p.data());
    const auto e2 = full.evaluate_point<2>(p.data());
    EXPECT_TRUE(same_bits(f2.values, e2.values, f2.size));
    const auto f3 = field.evaluate_point<3>(p.data(), lambda.data());
    const auto e3 = full.evaluate_point<3>(p.data(), lambda.data());
    EXPECT_TRUE(same_bits(f3.values, e3.values, f3.size));
  }
}

TEST_F(ClosedForm, RejectedPositionsThrowAsTheExactFieldDoes) {
  const FittedPotential field(fit.view(), truncated(full, 2), full);
  const double nan = std::nan("");
  const double origin[3] = {0, 0, 0};
  const double not_a_number[3] = {nan, 1.5, 0};
  EXPECT_THROW(field.evaluate_point<2>(origin), std::invalid_argument);
  EXPECT_THROW(field.evaluate_point<2>(not_a_number), std::invalid_argument);
}

}  // namespace
