#pragma once
// Where a point inside the shell sits in the fit: its layer and cell, and the
// affine maps from xi, eta and s to the cell's local coordinates in [-1, 1].
// A point on a layer boundary belongs to the lower layer (the smaller index);
// along xi and eta the index is floor((q + 1) k / 2), so a point on a cell
// edge belongs to the cell above it, and q = 1 is clamped into the last.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fitted/fitted_cells.hpp"

namespace velmaris {

struct CellLocation {
  std::int64_t cell;  // index into the coefficients
  std::int64_t k;      // cells per face edge in the layer
  std::int64_t i, j;   // the cell's place along xi and along eta
  double s_low, s_high;  // the layer's s bounds
};

// The smallest l with layer_s[l + 1] <= s, for s inside the shell.
inline std::int64_t layer_of(const FittedCells& cells, double s) {
  std::int64_t low = 0, high = cells.layers - 1;
  while (low < high) {
    const std::int64_t mid = low + (high - low) / 2;
    if (cells.layer_s[mid + 1] <= s) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

inline std::int64_t cell_index_along(double q, std::int64_t k) {
  const double position = std::floor((q + 1.0) * static_cast<double>(k) / 2.0);
  if (!(position > 0.0)) return 0;
  return std::min(static_cast<std::int64_t>(position), k - 1);
}

inline CellLocation locate_cell(const FittedCells& cells, std::int32_t face, double xi, double eta,
                                double s) {
  const std::int64_t l = layer_of(cells, s);
  const std::int64_t k = cells.layer_cells[l];
  const std::int64_t i = cell_index_along(xi, k);
  const std::int64_t j = cell_index_along(eta, k);
  return {cells.layer_first_cell[l] + (face * k + i) * k + j, k, i, j, cells.layer_s[l + 1],
          cells.layer_s[l]};
}

// Local coordinate along xi or eta, as the jet's value.
inline double local_in_face(double q, std::int64_t k, std::int64_t index) {
  return (q + 1.0) * static_cast<double>(k) - static_cast<double>(2 * index) - 1.0;
}

inline double local_in_layer(double s, double s_low, double s_high) {
  return 2.0 * (s - s_low) / (s_high - s_low) - 1.0;
}

}  // namespace velmaris
