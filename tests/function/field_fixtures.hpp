#pragma once
// Fields, positions and multipliers for the tests of the vector-function
// object, plus a closed form of the one field simple enough to differentiate by
// hand. Every generator takes the caller's engine so that each test is
// reproducible.

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>

#include <Eigen/Core>

#include "evaluation/harmonics.hpp"
#include "random_field.hpp"
#include "random_numbers.hpp"

namespace velmaris_test {

// An Earth-like field: a dominant C(2, 0) of about -4.8e-4 and the rest
// following Kaula's rule, 1e-5 / n^2; `extra_rows` makes the matrices larger
// than degree + 1.
inline FieldOptions earth_like(int extra_rows = 0) {
  return FieldOptions().with_scale(2.5e-6).with_extra_rows(extra_rows).with_oblate_c20();
}

// A random degree in [2, 12] and order in [0, degree].
inline velmaris::Harmonics random_field(Rng& rng) {
  const int degree = uniform_int(rng, 2, 12);
  const int extra_rows = uniform_int(rng, 0, 2);
  const int order = uniform_int(rng, 0, degree);
  return random_field(rng, degree, order, earth_like(extra_rows));
}

// Only C(2, 0) = 1, degree 2, order 0: the potential is
// U = (sqrt(5) / 2) (2 z^2 - x^2 - y^2) / r^5, see c20_derivatives.
inline velmaris::Harmonics c20_only_field() {
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(3, 3);
  C(2, 0) = 1.0;
  return velmaris::Harmonics(std::move(C), Eigen::MatrixXd::Zero(3, 3), 2, 0);
}

// First, second and third derivatives of the C(2, 0)-only potential, by hand.
// With q = 2 z^2 - x^2 - y^2 = x^T Q x, Q = diag(-1, -1, 2):
//   dU/dx_i        = k (q_i r^-5 - 5 q x_i r^-7)
//   d2U/dx_i dx_j  = k (A_ij r^-5 + B_ij r^-7 + C_ij r^-9)
// with k = sqrt(5)/2, q_i = 2 Q_ii x_i, A_ij = 2 Q_ij,
// B_ij = -5 (q_i x_j + q_j x_i + q d_ij), C_ij = 35 q x_i x_j; the third
// derivatives follow by differentiating once more.
struct C20Derivatives {
  Eigen::Vector3d gradient;
  Eigen::Matrix3d hessian;
  std::array<Eigen::Matrix3d, 3> third;  // third[k](i, j) = d3U / dx_i dx_j dx_k

  // Adjoint Hessian for multipliers l: sum_k l_k third[k].
  Eigen::Matrix3d adjoint_hessian(const Eigen::Vector3d& l) const {
    return l[0] * third[0] + l[1] * third[1] + l[2] * third[2];
  }
};

inline C20Derivatives c20_derivatives(const Eigen::Vector3d& x) {
  const double k = std::sqrt(5.0) / 2.0;
  const Eigen::Vector3d Qd(-1.0, -1.0, 2.0);
  const double q = x.dot(Qd.cwiseProduct(x));
  const Eigen::Vector3d qi = 2.0 * Qd.cwiseProduct(x);
  const double r2 = x.squaredNorm();
  const double r = std::sqrt(r2);
  const double r5 = 1.0 / (r2 * r2 * r), r7 = r5 / r2, r9 = r7 / r2, r11 = r9 / r2;
  auto delta = [](int i, int j) { return i == j ? 1.0 : 0.0; };

  C20Derivatives d;
  for (int i = 0; i < 3; ++i) d.gradient[i] = k * (qi[i] * r5 - 5.0 * q * x[i] * r7);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double A = 2.0 * Qd[i] * delta(i, j);
      const double B = -5.0 * (qi[i] * x[j] + qi[j] * x[i] + q * delta(i, j));
      const double C = 35.0 * q * x[i] * x[j];
      d.hessian(i, j) = k * (A * r5 + B * r7 + C * r9);
      for (int m = 0; m < 3; ++m) {
        const double qim = 2.0 * Qd[i] * delta(i, m), qjm = 2.0 * Qd[j] * delta(j, m);
        const double dA = -5.0 * A * x[m] * r7;
        const double dB = -5.0 * (qim * x[j] + qi[i] * delta(j, m) + qjm * x[i] +
                                  qi[j] * delta(i, m) + qi[m] * delta(i, j)) * r7 -
                          7.0 * B * x[m] * r9;
        const double dC = 35.0 * (qi[m] * x[i] * x[j] + q * delta(i, m) * x[j] +
                                  q * x[i] * delta(j, m)) * r9 -
                          9.0 * C * x[m] * r11;
        d.third[m](i, j) = k * (dA + dB + dC);
      }
    }
  }
  return d;
}

}  // namespace velmaris_test
