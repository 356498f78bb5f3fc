#include "recursion/vertical_factor_table.hpp"

#include "recursion/recursion_factors.hpp"

namespace velmaris {

VerticalFactorTable::VerticalFactorTable(const FieldColumns& field, bool shared)
    : columns_(field) {
  columns_.factors = blocks_;
  columns_.tabulated_columns = 0;
  if (!shared) return;
  // Whole columns in the order the recursion reads them, as many as fit.
  std::int64_t used = 0;
  for (std::int32_t m = 0; m <= field.order; ++m) {
    const std::int64_t blocks = vertical_factor_blocks(field.degree, m);
    if (used + blocks > capacity) break;
    for (std::int32_t first = m + 1; first <= field.degree; first += 4)
      blocks_[used++] = vertical_factors(first, m);
    columns_.tabulated_columns = m + 1;
  }
}

}  // namespace velmaris
