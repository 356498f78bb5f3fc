// The fitted function's own derivatives against extrapolated central
// differences of the order below: the acceleration against the potential, the Jacobian against
// the acceleration, the adjoint Hessian against the adjoint gradient. Random
// coefficients in every cell, points inside cells and a little way from the
// cube's faces, edges and corners and from the layer bounds (the differences
// stay within one cell, where the function is one polynomial).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "close_comparison.hpp"
#include "fitted/fitted_potential.hpp"
#include "random_field.hpp"
#include "random_numbers.hpp"
#include "test_fit.hpp"

namespace {

using namespace velmaris_test;
using velmaris::FittedPotential;

constexpr double step = 1e-4;

// d f / dx_j at p, f giving n values: central differences at steps h and h/2,
// extrapolated (Richardson), so the truncation error falls as h^4.
template <class F>
void derivative(F&& f, const Eigen::Vector3d& p, int j, int n, double* out) {
  double wide[24], narrow[24];
  for (int pass = 0; pass < 2; ++pass) {
    const double h = pass == 0 ? step : step / 2;
    Eigen::Vector3d plus = p, minus = p;
    plus[j] += h;
    minus[j] -= h;
    double up[24], down[24];
    f(plus, up);
    f(minus, down);
    for (int i = 0; i < n; ++i) (pass == 0 ? wide : narrow)[i] = (up[i] - down[i]) / (2 * h);
  }
  for (int i = 0; i < n; ++i) out[i] = (4 * narrow[i] - wide[i]) / 3;
}

// Coefficients falling off with degree, as a converged fit's do.
void fill_randomly(TestFit& fit, Rng& rng) {
  const int n = fit.p + 1;
  for (std::int64_t cell = 0; cell < fit.cell_count(); ++cell)
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int c = 0; c < n; ++c)
          fit.cell(cell)[(a * n + b) * n + c] =
              1e-3 * uniform(rng, -1, 1) / (1.0 + a * a + b * b + c * c);
}

double largest(const double* v, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s = std::max(s, std::abs(v[i]));
  return s;
}

// Points on the unit sphere near the cube's edges and corners, and at
// random, each at a radius a little way from the layer bounds.
std::vector<Eigen::Vector3d> probe_points(Rng& rng) {
  const double near = 1e-3;
  std::vector<Eigen::Vector3d> directions = {
      {1, 1 - near, 0.3},          {-1, 0.2, 1 - near},       {0.1, -1, -(1 - near)},
      {1, 1 - near, 1 - 2 * near}, {-1, -(1 - near), 1 - 2 * near}, {0.4, 0.2, -1},
      {1, near, 0.3},                {0.5, 0.5 + near, -0.5},   {-near, 0.7, 1}};
  for (int n = 0; n < 12; ++n) directions.push_back(random_point(rng, 1, 1));
  const double radii[] = {1.1 * (1 + near), 1.25, 1.4 * (1 - near), 1.4 * (1 + near), 1.97};
  std::vector<Eigen::Vector3d> points;
  for (std::size_t n = 0; n < directions.size(); ++n)
    points.push_back(radii[n % 5] * directions[n].normalized());
  return points;
}

TEST(FittedDerivatives, MatchCentralDifferencesOfTheFittedFunction) {
  Rng rng(2812);
  const velmaris::Harmonics full = random_field(rng, 6, 6);
  TestFit fit({1.1, 1.4, 2.0}, {2, 3}, 5);
  fill_randomly(fit, rng);
  const FittedPotential field(fit.view(), truncated(full, 2), full);
  for (const Eigen::Vector3d& p : probe_points(rng)) {
    ASSERT_TRUE(field.inside(p.data()));
    const Eigen::Vector3d lambda = random_multipliers(rng);
    const auto out = field.evaluate_point<3>(p.data(), lambda.data());
    double gradient[3], jacobian[9], adjoint_hessian[9];
    for (int j = 0; j < 3; ++j) {
      double d[1], d6[6];
      derivative([&](const Eigen::Vector3d& q, double* v) { v[0] = field.total_jet<1>(q.data()).c[0]; },
                 p, j, 1, d);
      gradient[j] = d[0];
      derivative([&](const Eigen::Vector3d& q, double* v) {
                   const auto o = field.evaluate_point<3>(q.data(), lambda.data());
                   for (int i = 0; i < 3; ++i) v[i] = o.acceleration()[i], v[3 + i] = o.adjoint_gradient()[i];
                 },
                 p, j, 6, d6);
      for (int i = 0; i < 3; ++i) {
        jacobian[i + 3 * j] = d6[i];
        adjoint_hessian[i + 3 * j] = d6[3 + i];
      }
    }
    EXPECT_TRUE(close_to(out.acceleration(), gradient, 3, 1e-8, largest(gradient, 3)))
        << p.transpose();
    EXPECT_TRUE(close_to(out.jacobian(), jacobian, 9, 1e-8, largest(jacobian, 9))) << p.transpose();
    EXPECT_TRUE(close_to(out.adjoint_hessian(), adjoint_hessian, 9, 1e-7,
                         largest(adjoint_hessian, 9)))
        << p.transpose();
  }
}

// The three jet orders are one function: each order's outputs agree with the
// others' where they overlap.
TEST(FittedDerivatives, JetOrdersAgree) {
  Rng rng(2813);
  const velmaris::Harmonics full = random_field(rng, 6, 6);
  TestFit fit({1.1, 1.4, 2.0}, {2, 3}, 5);
  fill_randomly(fit, rng);
  const FittedPotential field(fit.view(), truncated(full, 2), full);
  for (const Eigen::Vector3d& p : probe_points(rng)) {
    const Eigen::Vector3d lambda = random_multipliers(rng);
    const auto o1 = field.evaluate_point<1>(p.data());
    const auto o2 = field.evaluate_point<2>(p.data());
    const auto o3 = field.evaluate_point<3>(p.data(), lambda.data());
    const double a = largest(o3.acceleration(), 3), J = largest(o3.jacobian(), 9);
    EXPECT_TRUE(close_to(o1.acceleration(), o3.acceleration(), 3, 1e-14, a));
    EXPECT_TRUE(close_to(o2.acceleration(), o3.acceleration(), 3, 1e-14, a));
    EXPECT_TRUE(close_to(o2.jacobian(), o3.jacobian(), 9, 1e-14, J));
  }
}

}  // namespace
