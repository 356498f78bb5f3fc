#pragma once
// A hand-written reference for timing: the acceleration of a fully normalised
// field (GM = R = 1, degrees n >= 2 only) by the classic V/W recursion of
// Cunningham, with the gradient taken from V(n+1, m+-1), W(n+1, m+-1) as in
// Montenbruck & Gill. Plain doubles, no jets, the columns of the recursion
// interleaved (vw_solid_harmonics.hpp), so it shows what the jet evaluation
// costs against a careful textbook way of getting the same numbers.

#include <vector>

#include <Eigen/Core>

#include "vw_solid_harmonics.hpp"

namespace velmaris_bench {

class ClassicVWField {
 public:
  // C and S as the product takes them: (n, m) at row n, column m.
  ClassicVWField(const Eigen::MatrixXd& C, const Eigen::MatrixXd& S, int degree, int order);

  // Recursion and gradient factors read from tables built at construction,
  // as a production implementation would.
  Eigen::Vector3d acceleration(const double* position);

  // The same sums with every factor's square root taken afresh, as the jet
  // evaluation does; separates the cost of the factors from that of the jets.
  Eigen::Vector3d acceleration_fresh_factors(const double* position);

 private:
  template <bool Tabulated>
  Eigen::Vector3d evaluate(const double* position);

  int degree_;
  int order_;
  int stride_;  // rows of every table: degree + 2, so that n + 1 fits
  Eigen::MatrixXd C_;
  Eigen::MatrixXd S_;

  // Recursion factors up to degree + 1, order + 1.
  VWFactorTables tables_;
  // Gradient factors, (n, m) at n + m * stride_, valid up to degree.
  std::vector<double> raise_;  // on V(n+1, m+1), W(n+1, m+1)
  std::vector<double> lower_;  // on V(n+1, m-1), W(n+1, m-1)
  std::vector<double> keep_;   // on V(n+1, m), W(n+1, m)

  // Scratch for the solid harmonics of one evaluation, V and W interleaved.
  std::vector<double> VW_;
};

}  // namespace velmaris_bench
