#pragma once
// Random gravity fields, positions and multipliers for property tests. Every
// generator takes the caller's engine so that each test is reproducible.

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "harmonics.hpp"
#include "random_numbers.hpp"

namespace velmaris_test {

// Coefficients of planetary size: about 1e-6, falling off as 1/n^2 (Kaula's
// rule). Only the elements that the sum reads are set, and S(n, 0) stays 0;
// everything else is zero.
inline velmaris::Harmonics random_field(Rng& rng, int degree, int order, double scale = 1e-6) {
  const int size = degree + 1;
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(size, size);
  Eigen::MatrixXd S = Eigen::MatrixXd::Zero(size, size);
  for (int n = 2; n <= degree; ++n) {
    const double falloff = scale * 4.0 / (double(n) * n);
    for (int m = 0; m <= std::min(n, order); ++m) {
      C(n, m) = falloff * uniform(rng, -1.0, 1.0);
      if (m > 0) S(n, m) = falloff * uniform(rng, -1.0, 1.0);
    }
  }
  return velmaris::Harmonics(std::move(C), std::move(S), degree, order);
}

// Random points plus points on the axes and in the coordinate planes, where
// many terms vanish exactly.
inline std::vector<Eigen::Vector3d> test_points(Rng& rng, int random_count) {
  std::vector<Eigen::Vector3d> points = {
      {0.0, 0.0, 2.0},  {0.0, 0.0, -1.3}, {1.7, 0.0, 0.0}, {0.0, -3.1, 0.0},
      {1.2, 0.9, 0.0},  {0.0, 1.1, -2.2}, {-1.5, 0.0, 1.5},
  };
  for (int i = 0; i < random_count; ++i) points.push_back(random_point(rng));
  return points;
}

}  // namespace velmaris_test
