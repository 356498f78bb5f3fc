#pragma once
// The random engine of the tests and the draws made from it. Every generator takes
// the caller's engine so that each test is reproducible.

#include <random>

#include <Eigen/Core>

namespace velmaris_test {

using Rng = std::mt19937_64;

inline double uniform(Rng& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

inline int uniform_int(Rng& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Uniform direction, radius uniform in [r_min, r_max].
inline Eigen::Vector3d random_point(Rng& rng, double r_min = 1.05, double r_max = 5.0) {
  std::normal_distribution<double> normal;
  Eigen::Vector3d direction;
  do {
    direction = {normal(rng), normal(rng), normal(rng)};
  } while (direction.norm() < 1e-3);
  return uniform(rng, r_min, r_max) * direction.normalized();
}

inline Eigen::Vector3d random_multipliers(Rng& rng) {
  return {uniform(rng, -2.0, 2.0), uniform(rng, -2.0, 2.0), uniform(rng, -2.0, 2.0)};
}

}  // namespace velmaris_test
