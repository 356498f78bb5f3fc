// Properties every field must show at every point outside the body: exact
// symmetries, vanishing traces (U is harmonic), the adjoints' relation to the
// Jacobian and their linearity in the multipliers, and agreement between the
// three jet orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "close_comparison.hpp"
#include "evaluation/harmonics.hpp"
#include "exception_checks.hpp"
#include "field_evaluations.hpp"
#include "random_fields.hpp"
#include "recursion/potential_jet.hpp"

namespace {

using velmaris::Harmonics;
using namespace velmaris_test;

using Matrix3 = Eigen::Matrix3d;  // column-major, as the outputs

struct Adjoints {
  Eigen::Vector3d a, g;
  Matrix3 J, H;
};

Adjoints adjoints(const Harmonics& field, const Eigen::Vector3d& p, const Eigen::Vector3d& lambda) {
  Adjoints r;
  acceleration_with_adjoints(field, p.data(), r.a.data(), r.J.data(), r.g.data(), r.H.data(),
                                   lambda.data());
  return r;
}

struct FieldShape {
  int degree, order;
};

// Planetary-size coefficients, degree and order up to 20, many random points
// between 1.05 and 5 body radii plus some on axes and planes.
class FieldProperties : public ::testing::TestWithParam<FieldShape> {
 protected:
  Rng rng{std::uint64_t(1000 + 37 * GetParam().degree + GetParam().order)};
  const Harmonics field = random_field(rng, GetParam().degree, GetParam().order);
  const std::vector<Eigen::Vector3d> points = test_points(rng, 40);
};

::testing::AssertionResult exactly_symmetric(const Matrix3& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (bits_of(m(i, j)) != bits_of(m(j, i))) {
        return ::testing::AssertionFailure() << "(" << i << ", " << j << ") = " << describe(m(i, j))
                                             << " but (" << j << ", " << i
                                             << ") = " << describe(m(j, i));
      }
  return ::testing::AssertionSuccess();
}

TEST_P(FieldProperties, JacobianIsExactlySymmetricAndTraceless) {
  for (const Eigen::Vector3d& p : points) {
    Eigen::Vector3d a;
    Matrix3 J;
    acceleration_with_jacobian(field, p.data(), a.data(), J.data());
    EXPECT_TRUE(exactly_symmetric(J)) << "order 2 at " << p.transpose();
    EXPECT_LE(std::abs(J.trace()), 4e-14 * J.norm()) << "at " << p.transpose();

    const Adjoints r = adjoints(field, p, random_multipliers(rng));
    EXPECT_TRUE(exactly_symmetric(r.J)) << "order 3 at " << p.transpose();
    EXPECT_LE(std::abs(r.J.trace()), 4e-14 * r.J.norm()) << "at " << p.transpose();
  }
}

// Largest third derivative of U at p, read through unit multipliers.
double third_derivative_scale(const Harmonics& field, const Eigen::Vector3d& p) {
  double scale = 0;
  for (int l = 0; l < 3; ++l) {
    scale = std::max(scale, adjoints(field, p, Eigen::Vector3d::Unit(l)).H.cwiseAbs().maxCoeff());
  }
  return scale;
}

// The trace is measured against the tensor, not against H itself, which the
// multipliers may shrink by cancellation.
TEST_P(FieldProperties, AdjointHessianIsExactlySymmetricAndTraceless) {
  for (const Eigen::Vector3d& p : points) {
    const Eigen::Vector3d lambda = random_multipliers(rng);
    const Adjoints r = adjoints(field, p, lambda);
    EXPECT_TRUE(exactly_symmetric(r.H)) << "at " << p.transpose();
    EXPECT_LE(std::abs(r.H.trace()),
              4e-14 * lambda.lpNorm<1>() * third_derivative_scale(field, p))
        << "at " << p.transpose();
  }
}

// With a unit multiplier e_l the adjoint Hessian is the slice T(., ., l) of
// the third-derivative tensor, which is symmetric in all three indices.
TEST_P(FieldProperties, ThirdDerivativeTensorIsFullySymmetricAndTraceless) {
  for (const Eigen::Vector3d& p : points) {
    Matrix3 slice[3];
    for (int l = 0; l < 3; ++l) slice[l] = adjoints(field, p, Eigen::Vector3d::Unit(l)).H;
    double scale = 0;
    for (const Matrix3& s : slice) scale = std::max(scale, s.cwiseAbs().maxCoeff());
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int l = 0; l < 3; ++l) {
          EXPECT_EQ(slice[l](i, j), slice[j](i, l)) << i << j << l << " at " << p.transpose();
          EXPECT_EQ(slice[l](i, j), slice[i](l, j)) << i << j << l << " at " << p.transpose();
        }
    for (int l = 0; l < 3; ++l) {
      EXPECT_LE(std::abs(slice[l].trace()), 4e-14 * scale) << "slice " << l;
    }
  }
}

TEST_P(FieldProperties, AdjointGradientIsJacobianTimesMultipliers) {
  for (const Eigen::Vector3d& p : points) {
    const Eigen::Vector3d lambda = random_multipliers(rng);
    const Adjoints r = adjoints(field, p, lambda);
    const Eigen::Vector3d product = r.J * lambda;
    EXPECT_LE((r.g - product).norm(), 1e-15 * r.J.norm() * lambda.norm()) << "at " << p.transpose();
    // Summed as a chain of fused multiply-adds over j = 0, 1, 2.
    for (int i = 0; i < 3; ++i) {
      double chained = 0.0;
      for (int j = 0; j < 3; ++j) chained = std::fma(r.J(i, j), lambda[j], chained);
      EXPECT_EQ(bits_of(r.g[i]), bits_of(chained)) << "component " << i;
    }
  }
}

// Each adjoint Hessian entry is the chain of fused multiply-adds over l = 0, 1,
// 2 of lambda_l times the third derivative, which a unit multiplier reads out.
TEST_P(FieldProperties, AdjointHessianIsTheMultiplyAddChainOverThirdDerivatives) {
  for (const Eigen::Vector3d& p : points) {
    Matrix3 slice[3];
    for (int l = 0; l < 3; ++l) slice[l] = adjoints(field, p, Eigen::Vector3d::Unit(l)).H;
    const Eigen::Vector3d lambda = random_multipliers(rng);
    const Matrix3 H = adjoints(field, p, lambda).H;
    Matrix3 chained;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double sum = 0.0;
        for (int l = 0; l < 3; ++l) sum = std::fma(lambda[l], slice[l](i, j), sum);
        chained(i, j) = sum;
      }
    EXPECT_TRUE(same_values(H.data(), chained.data(), 9)) << "at " << p.transpose();
  }
}

// Scaling the multipliers by a power of two scales every rounded product and
// sum by the same power, so the adjoints scale exactly (as numbers: an exact
// zero keeps its sign); acceleration and Jacobian do not depend on the
// multipliers at all.
TEST_P(FieldProperties, AdjointsScaleExactlyWithPowerOfTwoMultipliers) {
  for (const Eigen::Vector3d& p : points) {
    const Eigen::Vector3d lambda = random_multipliers(rng);
    const Adjoints base = adjoints(field, p, lambda);
    for (double factor : {2.0, 0.5, -1.0, -4.0, 1024.0}) {
      const Adjoints scaled = adjoints(field, p, factor * lambda);
      const Eigen::Vector3d g = factor * base.g;
      const Matrix3 H = factor * base.H;
      EXPECT_TRUE(same_values(scaled.g.data(), g.data(), 3)) << "factor " << factor;
      EXPECT_TRUE(same_values(scaled.H.data(), H.data(), 9)) << "factor " << factor;
      EXPECT_TRUE(same_bits(scaled.a.data(), base.a.data(), 3)) << "factor " << factor;
      EXPECT_TRUE(same_bits(scaled.J.data(), base.J.data(), 9)) << "factor " << factor;
    }
  }
}

// Other linear combinations hold up to rounding.
TEST_P(FieldProperties, AdjointsAreLinearInMultipliers) {
  for (const Eigen::Vector3d& p : points) {
    const Eigen::Vector3d l1 = random_multipliers(rng), l2 = random_multipliers(rng);
    const double alpha = uniform(rng, -3.0, 3.0), beta = uniform(rng, -3.0, 3.0);
    const Adjoints r1 = adjoints(field, p, l1), r2 = adjoints(field, p, l2);
    const Adjoints combined = adjoints(field, p, alpha * l1 + beta * l2);
    const double g_scale = std::abs(alpha) * r1.g.norm() + std::abs(beta) * r2.g.norm() +
                           combined.J.norm() * (alpha * l1 + beta * l2).norm();
    const double H_scale = std::abs(alpha) * r1.H.norm() + std::abs(beta) * r2.H.norm();
    EXPECT_LE((combined.g - (alpha * r1.g + beta * r2.g)).norm(), 1e-14 * g_scale);
    EXPECT_LE((combined.H - (alpha * r1.H + beta * r2.H)).norm(), 1e-14 * H_scale);
  }
}

TEST_P(FieldProperties, OrdersOneTwoAndThreeAgree) {
  for (const Eigen::Vector3d& p : points) {
    const Eigen::Vector3d a1 = acceleration(field, p.data());
    Eigen::Vector3d a2;
    Matrix3 J2;
    acceleration_with_jacobian(field, p.data(), a2.data(), J2.data());
    const Adjoints r3 = adjoints(field, p, random_multipliers(rng));

    EXPECT_LE((a2 - a1).norm(), 1e-14 * a1.norm()) << "at " << p.transpose();
    EXPECT_LE((r3.a - a1).norm(), 1e-14 * a1.norm()) << "at " << p.transpose();
    EXPECT_LE((r3.J - J2).norm(), 1e-14 * J2.norm()) << "at " << p.transpose();

    const double u1 = velmaris::potential_jet<1>(field.columns(), p.x(), p.y(), p.z()).c[0];
    const double u2 = velmaris::potential_jet<2>(field.columns(), p.x(), p.y(), p.z()).c[0];
    const double u3 = velmaris::potential_jet<3>(field.columns(), p.x(), p.y(), p.z()).c[0];
    const double u_scale = std::abs(u1) + p.norm() * a1.norm();
    EXPECT_LE(std::abs(u2 - u1), 1e-14 * u_scale);
    EXPECT_LE(std::abs(u3 - u1), 1e-14 * u_scale);
  }
}

// Fourth-order central differences of the lower-order outputs: a coarse but
// independent check of every derivative at the full degree. The adjoint
// Hessian is measured against the size of the whole third-derivative tensor,
// since the multipliers may cancel much of it.
TEST_P(FieldProperties, DerivativesMatchCentralDifferences) {
  const Eigen::Vector3d lambda(0.3, -1.2, 0.7);
  for (const Eigen::Vector3d& p : points) {
    const double h = 2e-4 * p.norm();
    const Adjoints r = adjoints(field, p, lambda);
    Matrix3 J_fd, H_fd;
    for (int j = 0; j < 3; ++j) {
      const Eigen::Vector3d step = h * Eigen::Vector3d::Unit(j);
      const Adjoints m2 = adjoints(field, p - 2 * step, lambda);
      const Adjoints m1 = adjoints(field, p - step, lambda);
      const Adjoints p1 = adjoints(field, p + step, lambda);
      const Adjoints p2 = adjoints(field, p + 2 * step, lambda);
      J_fd.col(j) = (m2.a - 8 * m1.a + 8 * p1.a - p2.a) / (12 * h);
      H_fd.col(j) = (m2.g - 8 * m1.g + 8 * p1.g - p2.g) / (12 * h);
    }
    EXPECT_LE((J_fd - r.J).norm(), 1e-9 * r.J.norm()) << "at " << p.transpose();
    EXPECT_LE((H_fd - r.H).norm(), 1e-9 * lambda.lpNorm<1>() * third_derivative_scale(field, p))
        << "at " << p.transpose();
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldProperties,
                         ::testing::Values(FieldShape{2, 0}, FieldShape{2, 2}, FieldShape{8, 8},
                                           FieldShape{13, 13}, FieldShape{15, 0},
                                           FieldShape{20, 7}, FieldShape{20, 20}),
                         [](const ::testing::TestParamInfo<FieldShape>& info) {
                           return "Degree" + std::to_string(info.param.degree) + "Order" +
                                  std::to_string(info.param.order);
                         });

}  // namespace
