#pragma once
// Random gravity fields, positions and multipliers for property tests. Every
// generator takes the caller's engine so that each test is reproducible.

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <gtest/gtest.h>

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

// Calls `test(field)` with a random field of each (degree, order) shape, at
// coefficient scales 1e-6 and 1, each under a trace that names it.
template <std::size_t N, class Test>
void for_each_random_field(Rng& rng, const int (&shapes)[N][2], Test test) {
  for (const auto& shape : shapes) {
    for (double scale : {1e-6, 1.0}) {
      SCOPED_TRACE(::testing::Message() << "degree " << shape[0] << ", order " << shape[1]
                                        << ", scale " << scale);
      test(random_field(rng, shape[0], shape[1], FieldOptions().with_scale(scale)));
    }
  }
}

}  // namespace velmaris_test
