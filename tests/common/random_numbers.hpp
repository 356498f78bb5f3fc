#pragma once
// The random engine of the tests and two draws from it. Every generator takes
// the caller's engine so that each test is reproducible.

#include <random>

namespace velmaris_test {

using Rng = std::mt19937_64;

inline double uniform(Rng& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

inline int uniform_int(Rng& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

}  // namespace velmaris_test
