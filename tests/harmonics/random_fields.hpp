#pragma once
// Random gravity fields, positions and multipliers for property tests. Every
// generator takes the caller's engine so that each test is reproducible.

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "random_field.hpp"
#include "random_numbers.hpp"

namespace velmaris_test {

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
