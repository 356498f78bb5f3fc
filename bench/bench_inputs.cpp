/*
 * Draws reproducible benchmark inputs from fixed seeds, so every run times the same field,
 * positions and multipliers.
 */
#include "bench_inputs.hpp"

#include <cmath>
#include <random>

namespace velmaris_bench {

FieldCoefficients random_coefficients(int degree) {
  // The degree enters the seed, so fields of different degree are drawn independently.
  std::mt19937_64 engine(20240611u + static_cast<unsigned>(degree));
  std::normal_distribution<double> normal(0.0, 1.0);
  FieldCoefficients f{Eigen::MatrixXd::Zero(degree + 1, degree + 1),
                      Eigen::MatrixXd::Zero(degree + 1, degree + 1)};
  // The central term is never summed; a value here exposes any code that does.
  f.C(0, 0) = 1.0;
  for (int n = 2; n <= degree; ++n) {
    const double sigma = 1e-5 / (static_cast<double>(n) * n);
    for (int m = 0; m <= n; ++m) {
      f.C(n, m) = sigma * normal(engine);
      if (m > 0) f.S(n, m) = sigma * normal(engine);
    }
  }
  // Overwrites the C(2, 0) just drawn.
  f.C(2, 0) = -4.84165e-4;
  return f;
}

std::vector<std::array<double, 3>> random_positions() {
  std::mt19937_64 engine(7u);
  std::normal_distribution<double> normal(0.0, 1.0);
  // Each radius is drawn independently of its direction.
  std::uniform_real_distribution<double> radius(1.05, 5.0);
  std::vector<std::array<double, 3>> points(point_count);
  for (auto& p : points) {
    double u[3];
    double norm = 0.0;
    // Normalising a Gaussian triple gives a uniform direction. Triples shorter than 1e-6 are
    // redrawn so the division stays well defined.
    do {
      for (double& c : u) c = normal(engine);
      norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    } while (norm < 1e-6);
    const double r = radius(engine);
    for (int k = 0; k < 3; ++k) p[k] = r * u[k] / norm;
  }
  return points;
}

std::vector<std::array<double, 3>> random_multipliers() {
  std::mt19937_64 engine(11u);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<std::array<double, 3>> lambdas(point_count);
  for (auto& l : lambdas)
    for (double& c : l) c = normal(engine);
  return lambdas;
}

}  // namespace velmaris_bench
