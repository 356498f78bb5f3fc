#pragma once
// The one generator of random gravity fields for the tests. It takes the
// caller's engine so that each test is reproducible; the options say what
// kind of field, by name.

#include <algorithm>
#include <utility>

#include <Eigen/Core>

#include "evaluation/harmonics.hpp"
#include "random_numbers.hpp"

namespace velmaris_test {

struct FieldOptions {
  // Size of the degree-2 coefficients; degree n draws from
  // [-1, 1] * 4 scale / n^2 (Kaula's rule).
  double scale = 1e-6;
  // Rows (and columns) beyond degree + 1: valid, and must survive every copy.
  int extra_rows = 0;
  // C(2, 0) replaced by an Earth-like flattening, -4.84e-4 within 10%.
  bool oblate = false;
  // Every degree drawn from [-1, 1] * scale, so that the highest degrees
  // weigh as much as the lowest.
  bool flat = false;
  // The elements the sum must never read (degrees 0 and 1, S(n, 0), the upper
  // triangle, rows above the degree, columns above the order) drawn from
  // [-3, 3], so that reading one shows up as a gross error; zero otherwise.
  bool unread_junk = false;

  FieldOptions& with_scale(double s) { scale = s; return *this; }
  FieldOptions& with_extra_rows(int rows) { extra_rows = rows; return *this; }
  FieldOptions& with_oblate_c20() { oblate = true; return *this; }
  FieldOptions& with_flat_degrees() { flat = true; return *this; }
  FieldOptions& with_unread_junk() { unread_junk = true; return *this; }
};

struct RandomCoefficients {
  Eigen::MatrixXd C;
  Eigen::MatrixXd S;
  int degree;
  int order;
};

// Only the elements that the sum reads are drawn, and S(n, 0) is 0; the
// others are zero, or junk as the options say.
inline RandomCoefficients random_coefficients(Rng& rng, int degree, int order,
                                              const FieldOptions& options = {}) {
  const int size = degree + 1 + options.extra_rows;
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(size, size);
  Eigen::MatrixXd S = Eigen::MatrixXd::Zero(size, size);
  for (int n = 2; n <= degree; ++n) {
    const double falloff = options.flat ? options.scale : options.scale * 4.0 / (double(n) * n);
    for (int m = 0; m <= std::min(n, order); ++m) {
      C(n, m) = falloff * uniform(rng, -1.0, 1.0);
      if (m > 0) S(n, m) = falloff * uniform(rng, -1.0, 1.0);
    }
  }
  if (options.oblate) C(2, 0) = -4.84e-4 * uniform(rng, 0.9, 1.1);
  if (options.unread_junk) {
    for (int n = 0; n < size; ++n)
      for (int m = 0; m < size; ++m) {
        const bool read = n >= 2 && n <= degree && m <= n && m <= order;
        if (!read) C(n, m) = uniform(rng, -3.0, 3.0);
        if (!read || m == 0) S(n, m) = uniform(rng, -3.0, 3.0);
      }
  }
  return {std::move(C), std::move(S), degree, order};
}

inline velmaris::Harmonics random_field(Rng& rng, int degree, int order,
                                        const FieldOptions& options = {}) {
  RandomCoefficients c = random_coefficients(rng, degree, order, options);
  return velmaris::Harmonics(std::move(c.C), std::move(c.S), degree, order);
}

}  // namespace velmaris_test
