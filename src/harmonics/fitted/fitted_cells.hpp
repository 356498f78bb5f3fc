#pragma once
// The fitted residual's arrays as the file lays them out, viewed in place:
// the caller (a memory-mapped file, a test's vectors) owns them and keeps
// them alive. Layers in s = 1/|x|, cells on the cubed sphere, and the tensor
// Chebyshev coefficients of each cell, [cell][a][b][c] in C order.

#include <cstdint>

namespace velmaris {

// The highest Chebyshev degree the evaluation keeps room for on the stack.
constexpr std::int32_t max_fit_degree = 31;

struct FittedCells {
  const double* layer_s = nullptr;               // (layers + 1,), strictly decreasing
  const std::int64_t* layer_cells = nullptr;     // (layers,), cells per face edge
  const std::int64_t* layer_first_cell = nullptr;  // (layers,)
  std::int64_t layers = 0;
  const double* coefficients = nullptr;          // (cell_count, p + 1, p + 1, p + 1)
  std::int64_t cell_count = 0;
  std::int32_t p = 0;                            // Chebyshev degree in each coordinate

  std::int64_t coefficients_per_cell() const {
    const std::int64_t n = p + 1;
    return n * n * n;
  }
  double s_bottom() const { return layer_s[0]; }
  double s_top() const { return layer_s[layers]; }
  bool inside(double s) const { return s <= s_bottom() && s >= s_top(); }
};

}  // namespace velmaris
