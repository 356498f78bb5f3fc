#pragma once
// A hand-written reference for timing the Jacobian: acceleration and its 3 x 3
// Jacobian of a fully normalised field (GM = R = 1, degrees n >= 2 only) by
// the classic V/W recursion of Cunningham carried two degrees further, with
// the first and second partials read off V(n+1, .) and V(n+2, .) through the
// ladder relations of the solid harmonics (Cunningham 1970; Montenbruck &
// Gill, Satellite Orbits, 3.2.5). Every factor from a table built at
// construction, one point at a time, written with care: the columns of the
// recursion interleaved, V and W of one (n, m) as one 128-bit pair, each term's
// eight factors side by side, and the sums formed only as the read-out needs
// them. What a careful user writes by hand to get the same numbers.
//
// With Phi(n, m) = V(n, m) + i W(n, m) unnormalised, D+ = d/dx + i d/dy and
// D- = d/dx - i d/dy:
//   D+ Phi(n, m) = -Phi(n+1, m+1)
//   D- Phi(n, m) = (n-m+1)(n-m+2) Phi(n+1, m-1)
//   d/dz Phi(n, m) = -(n-m+1) Phi(n+1, m)
// and Phi(n, -k) = (-1)^k (n-k)!/(n+k)! conj Phi(n, k). The potential is
// U = sum Re((C - iS) Phi); the partials follow from
//   d/dx = (D+ + D-)/2, d/dy = (D+ - D-)/(2i), d2/dz2 = -D+ D-.

#include <immintrin.h>

#include <vector>

#include <Eigen/Core>

#include "vw_solid_harmonics.hpp"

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
  // The real factors of the eight operators whose sums give the first and
  // second partials on the normalised term (n, m), each landing on its
  // normalised target of degree n+1 or n+2 (or, for a negative target order,
  // on the target's conjugate): one term's factors side by side.
  // Each as (f, +-f): the factor of the Re part and of the Im part.
  struct TermFactors {
    __m128d raise, lower, up, raise2, lower2, raise_lower, up_raise, up_lower;
  };

  int degree_;
  int order_;
  int stride_;  // degree + 3, so that n + 2 fits
  Eigen::MatrixXd C_;
  Eigen::MatrixXd S_;
  // Recursion factors up to degree + 2, order + 2.
  VWFactorTables tables_;
  std::vector<TermFactors> factors_;  // (n, m) at n + m * stride_

  // Scratch for the solid harmonics of one evaluation, V and W interleaved,
  // and columns 1 and 2 conjugated.
  std::vector<double> VW_;
  std::vector<double> VW_conjugate_;
};

}  // namespace velmaris_bench
