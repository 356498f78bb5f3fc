#pragma once
// Coefficient sets and evaluation points for the oracle tests, with a name
// for the messages. The random ones come from the tests' one generator
// (random_field.hpp).

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "random_field.hpp"
#include "random_numbers.hpp"

namespace velmaris_test {

struct FieldCoefficients {
  std::string name;
  Eigen::MatrixXd C;
  Eigen::MatrixXd S;
  int degree;
  int order;
};

// Fully normalised coefficients of a plausible body: an oblate C(2,0) and
// others of order 1e-6, falling off with degree; junk in every entry the sum
// must not read.
inline FieldCoefficients realistic_field(std::uint64_t seed, int degree, int order, int size) {
  velmaris_test::Rng rng(seed);
  velmaris_test::RandomCoefficients c = velmaris_test::random_coefficients(
      rng, degree, order,
      velmaris_test::FieldOptions().with_extra_rows(size - degree - 1).with_oblate_c20()
          .with_unread_junk());
  return {"realistic", std::move(c.C), std::move(c.S), degree, order};
}

// Coefficients of order one at every degree, so that the highest degrees weigh
// as much as the lowest in every comparison; junk in every entry the sum must
// not read.
inline FieldCoefficients flat_field(std::uint64_t seed, int degree, int order, int size) {
  velmaris_test::Rng rng(seed);
  velmaris_test::RandomCoefficients c = velmaris_test::random_coefficients(
      rng, degree, order,
      velmaris_test::FieldOptions().with_scale(1.0).with_flat_degrees()
          .with_extra_rows(size - degree - 1).with_unread_junk());
  return {"flat", std::move(c.C), std::move(c.S), degree, order};
}

// Only C(n, m) (or S(n, m) when sine) is 1; degree 12, order 12.
inline FieldCoefficients single_term_field(int n, int m, bool sine) {
  const int degree = 12;
  FieldCoefficients f{(sine ? "S(" : "C(") + std::to_string(n) + "," + std::to_string(m) + ")",
                      Eigen::MatrixXd::Zero(degree + 1, degree + 1),
                      Eigen::MatrixXd::Zero(degree + 1, degree + 1), degree, degree};
  (sine ? f.S : f.C)(n, m) = 1.0;
  return f;
}

using Point = std::array<double, 3>;

// Random points in the shell r_min <= r <= r_max, uniform in direction, then
// points on and near the poles, in and near the equatorial plane, and on the
// axes.
inline std::vector<Point> test_points(std::uint64_t seed, int random_count, double r_min = 1.05,
                                      double r_max = 5.0) {
  velmaris_test::Rng rng(seed);
  const double pi = std::acos(-1.0);
  auto radius = [&] { return velmaris_test::uniform(rng, r_min, r_max); };
  auto sin_latitude = [&] { return velmaris_test::uniform(rng, -1.0, 1.0); };
  auto longitude = [&] { return velmaris_test::uniform(rng, -pi, pi); };
  auto spherical = [](double r, double t, double l) {
    const double c = std::sqrt(1.0 - t * t);
    return Point{r * c * std::cos(l), r * c * std::sin(l), r * t};
  };

  std::vector<Point> points;
  for (int i = 0; i < random_count; ++i)
    points.push_back(spherical(radius(), sin_latitude(), longitude()));

  for (double r : {r_min, 0.5 * (r_min + r_max), r_max}) {
    points.push_back({0.0, 0.0, r});
    points.push_back({0.0, 0.0, -r});
    for (double offset : {1e-12, 1e-7, 1e-3}) {
      const double l = longitude();
      points.push_back({r * offset * std::cos(l), r * offset * std::sin(l), r});
      points.push_back({-r * offset, r * offset, -r});
    }
    for (int k = 0; k < 3; ++k) {
      const double l = longitude();
      points.push_back({r * std::cos(l), r * std::sin(l), 0.0});
      points.push_back({r * std::cos(l), r * std::sin(l), r * 1e-9});
    }
    points.push_back({r, 0.0, 0.0});
    points.push_back({0.0, -r, 0.0});
    points.push_back({-r / std::sqrt(2.0), r / std::sqrt(2.0), 0.0});
  }
  return points;
}

}  // namespace velmaris_test
