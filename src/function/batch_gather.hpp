#pragma once
// Reading one point's three inputs (or multipliers) out of the solver's
// vector through the batch's index tables, alone or a packet of points at once.

#include <cstdint>

#include <Eigen/Core>

#include "argument_records.hpp"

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

// Lanes of a packet (LanePacket: 4, WidePacket: 8).
template <class Packet>
constexpr int lane_count = static_cast<int>(sizeof(Packet::lane) / sizeof(double));

// Points first, first + 1, ... into lanes 0, 1, ... of three packets.
template <class Packet>
inline void gather_lanes(const double* source, const IndexTable& indices,
                         const IndexVector& contiguous, std::int32_t first, Packet* lanes) {
  for (int l = 0; l < lane_count<Packet>; ++l) {
    double v[3];
    gather(source, column_of(indices, first + l), contiguous[first + l], v);
    for (int k = 0; k < 3; ++k) lanes[k].lane[l] = v[k];
  }
}

// Lane l of three packets as three contiguous doubles.
template <class Packet>
inline void lane_of(const Packet* lanes, int l, double* out) {
  for (int k = 0; k < 3; ++k) out[k] = lanes[k].lane[l];
}

}  // namespace velmaris
