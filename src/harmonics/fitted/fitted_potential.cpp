/*
 * Checks a fitted field when it is built. The constructor copies the cell view, moves in the two
 * series, then checks the cells and the two series' truncations against each other. Any mismatch
 * throws std::invalid_argument whose message starts "Invalid fitted field: ".
 */
#include "fitted/fitted_potential.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmaris {
namespace {

// Every check in this file goes through here, so every rejection is the same exception type with
// the reason appended to one prefix.
void require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(std::string("Invalid fitted field: ") + what);
}

void check_cells(const FittedCells& c) {
  require(c.layer_s != nullptr && c.layer_cells != nullptr && c.layer_first_cell != nullptr &&
              c.coefficients != nullptr,
          "missing array");
  require(c.layers >= 1, "no layer");
  require(c.p >= 0 && c.p <= max_fit_degree, "Chebyshev degree out of range");
  // Runs over all layers + 1 bounds, so the last bound is also checked.
  for (std::int64_t l = 0; l <= c.layers; ++l)
    require(std::isfinite(c.layer_s[l]) && c.layer_s[l] > 0, "layer bound not positive and finite");
  for (std::int64_t l = 0; l < c.layers; ++l) {
    require(c.layer_s[l + 1] < c.layer_s[l], "layer bounds not strictly decreasing");
    const std::int64_t k = c.layer_cells[l];
    // This check comes first in the loop, so the division by k on the next check never sees zero.
    require(k >= 1, "a layer without cells");
    // 6 k^2 <= cell_count, divided so that no product overflows.
    require(c.layer_first_cell[l] >= 0 && k <= c.cell_count / 6 / k &&
                c.layer_first_cell[l] <= c.cell_count - 6 * k * k,
            "a layer's cells beyond the coefficients");
  }
}

}  // namespace

FittedPotential::FittedPotential(const FittedCells& cells_, Harmonics exact_, Harmonics full_)
    : cells(cells_), exact(std::move(exact_)), full(std::move(full_)) {
  // The cells are checked after the members are set, through the copied view; a throw here ends
  // construction and no object results.
  check_cells(cells);
  // The exact part's degree and order must each be at most the full series', e.g. degree 8 inside
  // a degree 360 field.
  require(exact.degree <= full.degree && exact.order <= full.order,
          "exact part beyond the full field");
}

}  // namespace velmaris
