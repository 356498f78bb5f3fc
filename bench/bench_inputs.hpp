#pragma once
// Fixed-seed inputs for the benchmarks: a field with Earth-like coefficient
// magnitudes and a ring of positions to cycle through, so that timings see
// many points rather than one the branch predictor has learnt.

#include <array>
#include <vector>

#include <Eigen/Core>

namespace velmaris_bench {

// Power of two, so that the benchmarks can wrap with a mask.
constexpr int point_count = 1024;

struct FieldCoefficients {
  Eigen::MatrixXd C;
  Eigen::MatrixXd S;
};

// Square (degree + 1) matrices: C(0, 0) = 1, degree 1 zero, C(2, 0) of
// Earth's size and the rest drawn by Kaula's rule, sigma = 1e-5 / n^2.
FieldCoefficients random_coefficients(int degree);

// Directions uniform on the sphere, radii uniform in [1.05, 5].
std::vector<std::array<double, 3>> random_positions();

// Multipliers of order one for the adjoint evaluations.
std::vector<std::array<double, 3>> random_multipliers();

}  // namespace velmaris_bench
