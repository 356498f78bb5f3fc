#pragma once
// The one generator of random gravity fields for the tests. It takes the
// caller's engine so that each test is reproducible; the options say what
// kind of field, by name.

#include <algorithm>
#include <utility>

#include <Eigen/Core>

#include "harmonics.hpp"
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

  FieldOptions& with_scale(double s) { scale = s; return *this; }
  FieldOptions& with_extra_rows(int rows) { extra_rows = rows; return *this; }
  FieldOptions& with_oblate_c20() { oblate = true; return *this; }
};

// Only the elements that the sum reads are set, and S(n, 0) stays 0;
// everything else is zero.
inline velmaris::Harmonics random_field(Rng& rng, int degree, int order,
                                        const FieldOptions& options = {}) {
  const int size = degree + 1 + options.extra_rows;
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(size, size);
  Eigen::MatrixXd S = Eigen::MatrixXd::Zero(size, size);
  for (int n = 2; n <= degree; ++n) {
    const double falloff = options.scale * 4.0 / (double(n) * n);
    for (int m = 0; m <= std::min(n, order); ++m) {
      C(n, m) = falloff * uniform(rng, -1.0, 1.0);
      if (m > 0) S(n, m) = falloff * uniform(rng, -1.0, 1.0);
    }
  }
  if (options.oblate) C(2, 0) = -4.84e-4 * uniform(rng, 0.9, 1.1);
  return velmaris::Harmonics(std::move(C), std::move(S), degree, order);
}

}  // namespace velmaris_test
