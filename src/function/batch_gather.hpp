#pragma once
// Reading one point's three inputs (or multipliers) out of the solver's
// vector through the batch's index tables.

#include <cstdint>

#include <Eigen/Core>

#include "asset_abi/argument_records.hpp"

namespace velmaris {

using IndexTable = Eigen::Matrix<std::int32_t, Eigen::Dynamic, Eigen::Dynamic>;
using IndexVector = Eigen::Matrix<std::int32_t, Eigen::Dynamic, 1>;

// Column p of an index table; the table's row count is its column stride.
inline const std::int32_t* column_of(const IndexTable& table, std::int32_t p) {
  return table.data() + static_cast<std::int64_t>(p) * table.rows();
}

// Three entries of `source` for one point. Only a flag of exactly 1 means the
// entries are consecutive from the first index.
inline void gather(const double* source, const std::int32_t* indices, std::int32_t contiguous,
                   double* out) {
  if (contiguous == 1) {
    const double* first = source + indices[0];
    out[0] = first[0];
    out[1] = first[1];
    out[2] = first[2];
  } else {
    out[0] = source[indices[0]];
    out[1] = source[indices[1]];
    out[2] = source[indices[2]];
  }
}

}  // namespace velmaris
