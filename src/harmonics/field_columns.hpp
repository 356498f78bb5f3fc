#pragma once
// What the recursion reads of a field: its coefficient columns and the
// truncation of the sum. A plain record, the same for the kernels of every
// instruction set.

#include <cstdint>

namespace velmaris {

struct FieldColumns {
  const double* C;  // column m of C at C + m * stride, indexed by degree
  const double* S;  // laid out like C
  std::int64_t stride;
  std::int32_t degree;
  std::int32_t order;
};

}  // namespace velmaris
