#pragma once
// A hand-written reference for timing the Jacobian: acceleration and its 3 x 3
// Jacobian of a fully normalised field (GM = R = 1, degrees n >= 2 only) by
// the classic V/W recursion of Cunningham carried two degrees further, with
// the first and second partials read off V(n+1, .) and V(n+2, .) through the
// ladder relations of the solid harmonics (Cunningham 1970; Montenbruck &
// Gill, Satellite Orbits, 3.2.5). Plain doubles, every factor from a table
// built at construction: what a user writes by hand to get the same numbers.
//
// With Phi(n, m) = V(n, m) + i W(n, m) unnormalised, D+ = d/dx + i d/dy and
// D- = d/dx - i d/dy:
//   D+ Phi(n, m) = -Phi(n+1, m+1)
//   D- Phi(n, m) = (n-m+1)(n-m+2) Phi(n+1, m-1)
//   d/dz Phi(n, m) = -(n-m+1) Phi(n+1, m)
// and Phi(n, -k) = (-1)^k (n-k)!/(n+k)! conj Phi(n, k). The potential is
// U = sum Re((C - iS) Phi); the partials follow from
//   d/dx = (D+ + D-)/2, d/dy = (D+ - D-)/(2i), d2/dz2 = -D+ D-.

#include <vector>

#include <Eigen/Core>

namespace velmaris_bench {

class ClassicVWJacobianField {
 public:
  // C and S as the product takes them: (n, m) at row n, column m.
  ClassicVWJacobianField(const Eigen::MatrixXd& C, const Eigen::MatrixXd& S, int degree,
                         int order);

  // Acceleration and Jacobian (column-major, nine doubles).
  void acceleration_with_jacobian(const double* position, double* acceleration,
                                  double* jacobian);

 private:
  // The eight operators whose sums give the first and second partials, each
  // landing on one solid harmonic of degree n+1 or n+2.
  enum Operator { raise, lower, up, raise2, lower2, raise_lower, up_raise, up_lower, count };

  int degree_;
  int order_;
  int stride_;  // degree + 3, so that n + 2 fits
  Eigen::MatrixXd C_;
  Eigen::MatrixXd S_;

  // Recursion factors, (n, m) at n + m * stride_, up to degree + 2, order + 2.
  std::vector<double> sectoral_;
  std::vector<double> vertical_a_;
  std::vector<double> vertical_b_;
  // factor_[op][n + m * stride_]: the real factor of operator op on the
  // normalised term (n, m), landing on its normalised target (or, for a
  // negative target order, on the target's conjugate).
  std::vector<double> factor_[count];

  std::vector<double> V_;
  std::vector<double> W_;
};

}  // namespace velmaris_bench
