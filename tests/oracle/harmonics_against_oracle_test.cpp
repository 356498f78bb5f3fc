// The product's acceleration, Jacobian and adjoint derivatives against the
// polynomial reference evaluation, on fields and points that exercise every
// degree and order, the poles and the equatorial plane.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "evaluation/harmonics.hpp"
#include "field_evaluations.hpp"
#include "polynomial_expansion_oracle.hpp"
#include "test_fields.hpp"

namespace velmaris_test {
namespace {

constexpr double kTolerance = 1e-9;

// ||product - reference|| / ||reference|| over n contiguous values.
Real relative_error(const double* product, const Real* reference, int n) {
  Real difference = 0, size = 0;
  for (int i = 0; i < n; ++i) {
    difference += (product[i] - reference[i]) * (product[i] - reference[i]);
    size += reference[i] * reference[i];
  }
  return std::sqrt(difference / size);
}

struct WorstErrors {
  Real acceleration = 0;
  Real jacobian = 0;
  Real adjoint_gradient = 0;
  Real adjoint_hessian = 0;
};

// Evaluates every point through the three evaluations of the product and
// records the worst relative error of each output; each point is also checked.
WorstErrors compare_with_reference(const FieldCoefficients& f, const std::vector<Point>& points,
                                   std::uint64_t multiplier_seed) {
  const velmaris::Harmonics product(f.C, f.S, f.degree, f.order);
  const ReferenceField reference(f.C, f.S, f.degree, f.order);
  std::mt19937_64 rng(multiplier_seed);
  std::normal_distribution<double> gauss(0.0, 1.0);

  WorstErrors worst;
  for (const Point& p : points) {
    const double multipliers[3] = {gauss(rng), gauss(rng), gauss(rng)};
    const PotentialDerivatives d = reference.evaluate(p[0], p[1], p[2]);

    // Column-major reference values, as the product lays them out.
    Real acceleration[3], jacobian[9], adjoint_gradient[3] = {}, adjoint_hessian[9] = {};
    for (int i = 0; i < 3; ++i) {
      acceleration[i] = d.gradient[i];
      for (int j = 0; j < 3; ++j) {
        jacobian[i + 3 * j] = d.hessian[i][j];
        adjoint_gradient[i] += d.hessian[i][j] * multipliers[j];
        for (int l = 0; l < 3; ++l) adjoint_hessian[i + 3 * j] += multipliers[l] * d.third[i][j][l];
      }
    }

    const Eigen::Vector3d a1 = velmaris_test::acceleration(product, p.data());
    double a2[3], j2[9];
    velmaris_test::acceleration_with_jacobian(product, p.data(), a2, j2);
    double a3[3], j3[9], g3[3], h3[9];
    velmaris_test::acceleration_with_adjoints(product, p.data(), a3, j3, g3, h3, multipliers);

    const Real errors[] = {
        relative_error(a1.data(), acceleration, 3), relative_error(a2, acceleration, 3),
        relative_error(a3, acceleration, 3),        relative_error(j2, jacobian, 9),
        relative_error(j3, jacobian, 9),            relative_error(g3, adjoint_gradient, 3),
        relative_error(h3, adjoint_hessian, 9)};
    for (Real e : errors)
      EXPECT_LE(e, kTolerance) << f.name << " at " << p[0] << ", " << p[1] << ", " << p[2];
    worst.acceleration = std::max({worst.acceleration, errors[0], errors[1], errors[2]});
    worst.jacobian = std::max({worst.jacobian, errors[3], errors[4]});
    worst.adjoint_gradient = std::max(worst.adjoint_gradient, errors[5]);
    worst.adjoint_hessian = std::max(worst.adjoint_hessian, errors[6]);
  }
  return worst;
}

void print(const std::string& label, const WorstErrors& w) {
  std::printf("%-36s acceleration %.2Le  jacobian %.2Le  adjoint gradient %.2Le  "
              "adjoint hessian %.2Le\n",
              label.c_str(), w.acceleration, w.jacobian, w.adjoint_gradient, w.adjoint_hessian);
}

struct FieldCase {
  const char* label;
  FieldCoefficients (*make)(std::uint64_t, int, int, int);
  std::uint64_t seed;
  int degree, order, size;
};

class HarmonicsAgainstOracle : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HarmonicsAgainstOracle, AllOutputsAgree) {
  const FieldCase& c = GetParam();
  const FieldCoefficients f = c.make(c.seed, c.degree, c.order, c.size);
  const WorstErrors worst = compare_with_reference(f, test_points(c.seed + 100, 200), c.seed + 200);
  print(c.label, worst);
  RecordProperty("worst_acceleration", std::to_string(double(worst.acceleration)));
  RecordProperty("worst_jacobian", std::to_string(double(worst.jacobian)));
  RecordProperty("worst_adjoint_hessian", std::to_string(double(worst.adjoint_hessian)));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HarmonicsAgainstOracle,
    ::testing::Values(FieldCase{"realistic_12x12", realistic_field, 1, 12, 12, 13},
                      FieldCase{"realistic_12x12_in_16x16", realistic_field, 2, 12, 12, 16},
                      FieldCase{"realistic_degree_12_order_7", realistic_field, 3, 12, 7, 13},
                      FieldCase{"realistic_degree_3_order_2", realistic_field, 4, 3, 2, 5},
                      FieldCase{"flat_12x12", flat_field, 5, 12, 12, 13},
                      FieldCase{"flat_degree_12_order_0", flat_field, 6, 12, 0, 14}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.label); });

// One coefficient at a time: a wrong factor in any single (n, m) would hide
// below the tolerance in a summed field dominated by low degrees.
TEST(HarmonicsAgainstOracleSingleTerms, EveryCoefficientAlone) {
  // Random points only: on the axes and in the equatorial plane many single
  // terms have a vanishing gradient, and a relative error means nothing there.
  const std::vector<Point> points = test_points(300, 12);
  const std::vector<Point> random_points(points.begin(), points.begin() + 12);
  WorstErrors worst;
  for (int n = 2; n <= 12; ++n)
    for (int m = 0; m <= n; ++m)
      for (bool sine : {false, true}) {
        if (sine && m == 0) continue;  // W(n, 0) vanishes identically
        const WorstErrors w =
            compare_with_reference(single_term_field(n, m, sine), random_points, 400 + n * 20 + m);
        worst.acceleration = std::max(worst.acceleration, w.acceleration);
        worst.jacobian = std::max(worst.jacobian, w.jacobian);
        worst.adjoint_gradient = std::max(worst.adjoint_gradient, w.adjoint_gradient);
        worst.adjoint_hessian = std::max(worst.adjoint_hessian, w.adjoint_hessian);
      }
  print("single terms", worst);
}

}  // namespace
}  // namespace velmaris_test
