#pragma once
// Fits built by hand for the tests: the layout's arrays in vectors the test
// owns, viewed by a FittedPotential, and coefficients set by Chebyshev
// interpolation of a given function of the local coordinates (exact for a
// polynomial of degree <= p in each).

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "evaluation/harmonics.hpp"
#include "fitted/fitted_potential.hpp"

namespace velmaris_test {

struct TestFit {
  std::vector<double> layer_s;
  std::vector<std::int64_t> layer_cells;
  std::vector<std::int64_t> layer_first_cell;
  std::vector<double> coefficients;
  std::int32_t p = 0;

  // Layers between the radii (decreasing s), with k[l] cells per face edge.
  TestFit(const std::vector<double>& radii, const std::vector<std::int64_t>& k, std::int32_t p_)
      : layer_cells(k), p(p_) {
    for (double r : radii) layer_s.push_back(1.0 / r);
    std::int64_t first = 0;
    for (std::int64_t cells : k) {
      layer_first_cell.push_back(first);
      first += 6 * cells * cells;
    }
    coefficients.assign(static_cast<std::size_t>(first * per_cell()), 0.0);
  }

  std::int64_t per_cell() const { return std::int64_t(p + 1) * (p + 1) * (p + 1); }
  std::int64_t cell_count() const { return std::int64_t(coefficients.size()) / per_cell(); }
  double* cell(std::int64_t index) { return coefficients.data() + index * per_cell(); }

  velmaris::FittedCells view() const {
    return {layer_s.data(), layer_cells.data(), layer_first_cell.data(),
            std::int64_t(layer_cells.size()), coefficients.data(), cell_count(), p};
  }
};

inline velmaris::Harmonics truncated(const velmaris::Harmonics& field, int degree) {
  const int order = std::min(field.order, degree);
  return velmaris::Harmonics(field.C.topLeftCorner(degree + 1, degree + 1),
                             field.S.topLeftCorner(degree + 1, degree + 1), degree, order);
}

// Coefficients of f(t_xi, t_eta, t_s) = sum c[a][b][c] T_a T_b T_c from its
// values at the (p + 1)^3 Chebyshev points of the first kind.
inline void interpolate(double* out, int p,
                        const std::function<double(double, double, double)>& f) {
  const int n = p + 1;
  std::vector<double> node(n);
  for (int k = 0; k < n; ++k) node[k] = std::cos(M_PI * (k + 0.5) / n);
  auto T = [&](int a, int k) { return std::cos(a * M_PI * (k + 0.5) / n); };
  std::vector<double> values(std::size_t(n) * n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) values[(i * n + j) * n + k] = f(node[i], node[j], node[k]);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      for (int c = 0; c < n; ++c) {
        double sum = 0;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
              sum += values[(i * n + j) * n + k] * T(a, i) * T(b, j) * T(c, k);
        const double weight = (a ? 2.0 : 1.0) * (b ? 2.0 : 1.0) * (c ? 2.0 : 1.0) / (n * n * n);
        out[(a * n + b) * n + c] = weight * sum;
      }
}

}  // namespace velmaris_test
