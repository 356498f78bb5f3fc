#pragma once
// Running a batch's points four at a time, one point per lane, each recursion
// factor and coefficient serving all four.

#include <cstdint>

#include "asset_records.hpp"
#include "batch_gather.hpp"
#include "harmonics.hpp"

namespace velmaris {

// A group whose four radii pass is evaluated in one pass and its outputs are
// written point by point in the order of the single-point loop, so values,
// adjoint gradients and KKT additions come out the same, and a lock failure
// leaves the same outputs written. A group that holds a failing point goes
// point by point, so the failure leaves exactly what the single-point loop
// leaves; so do the last points of a batch that fill no group.
constexpr std::int32_t group_size = 4;

// Runs points first .. last - 1 of `points` in ascending order: whole groups
// through points.run_group(first point, their positions in lanes) when all
// four radii pass, everything else through points.run_point(p).
template <class Points>
void run_in_groups(Points& points, const double* X, const ASSET::BatchIndexRecord& record,
                   std::int32_t first, std::int32_t last) {
  std::int32_t p = first;
  for (; last - p >= group_size; p += group_size) {
    LanePacket x[3];
    gather_lanes(X, record.input_indices, record.input_contiguous, p, x);
    if (radii_valid(x)) {
      points.run_group(p, x);
    } else {
      for (std::int32_t q = p; q < p + group_size; ++q) points.run_point(q);
    }
  }
  for (; p < last; ++p) points.run_point(p);
}

}  // namespace velmaris
