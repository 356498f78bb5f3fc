#pragma once
// What the recursion reads of a field: its coefficient columns, the
// truncation of the sum and, for a call that evaluates many points, the
// factors of its vertical steps computed once for all of them. Plain records,
// the same for the kernels of every instruction set.

#include <cstdint>

namespace velmaris {

// The factors a and b of four consecutive vertical steps of one column,
// degrees first .. first + 3 (recursion_factors.hpp).
struct alignas(32) VerticalFactorBlock {
  double a[4];
  double b[4];
};

struct FieldColumns {
  const double* C;  // column m of C at C + m * stride, indexed by degree
  const double* S;  // laid out like C
  std::int64_t stride;
  std::int32_t degree;
  std::int32_t order;
  // The vertical factors that a call evaluating many points has computed once
  // for all of them (vertical_factor_table.hpp): the blocks of the columns
  // m = 0 .. tabulated_columns - 1 in turn, each column's from degree m + 1 up.
  // The evaluations compute the factors of the other columns themselves.
  const VerticalFactorBlock* factors = nullptr;
  std::int32_t tabulated_columns = 0;
};

}  // namespace velmaris
