#pragma once
// Running a batch's points eight or four at a time, one point per lane, each
// coefficient serving all the lanes and each recursion factor, computed once
// for the whole call, every group.

#include <cstdint>

#include "asset_records.hpp"
#include "batch_gather.hpp"
#include "harmonics.hpp"
#include "vertical_factor_table.hpp"
#include "wide_registers.hpp"

namespace velmaris {

// A group whose four radii pass is evaluated in one pass and its outputs are
// written point by point in the order of the single-point loop, so values,
// adjoint gradients and KKT additions come out the same, and a lock failure
// leaves the same outputs written. A group that holds a failing point goes
// point by point, so the failure leaves exactly what the single-point loop
// leaves; so do the last points of a batch that fill no group.
// With wide registers in use, groups are of eight points while eight remain,
// then of four; the results are the same to the bit either way.
constexpr std::int32_t group_size = 4;
constexpr std::int32_t wide_group_size = 8;

namespace detail {

// Groups of Packet's lane count from p on while whole ones remain.
template <class Packet, class Points>
void run_groups_of(Points& points, const FieldColumns& field, const double* X,
                   const ASSET::BatchIndexRecord& record, std::int32_t& p, std::int32_t last) {
  constexpr std::int32_t size = lane_count<Packet>;
  for (; last - p >= size; p += size) {
    Packet x[3];
    gather_lanes(X, record.input_indices, record.input_contiguous, p, x);
    if (radii_valid(x)) {
      points.run_group(field, p, x);
    } else {
      for (std::int32_t q = p; q < p + size; ++q) points.run_point(q);
    }
  }
}

}  // namespace detail

// Runs points first .. last - 1 of `points` in ascending order: whole groups
// through points.run_group(the field's columns, first point, their positions
// in lanes) when all their radii pass, everything else through
// points.run_point(p). The columns carry the recursion factors, computed once
// here when more than one group may use them.
template <class Points>
void run_in_groups(Points& points, const Harmonics& field, const double* X,
                   const ASSET::BatchIndexRecord& record, std::int32_t first, std::int32_t last) {
  const bool wide = wide_registers_in_use();
  const std::int32_t widest_group = wide ? wide_group_size : group_size;
  const VerticalFactorTable factors(field.columns(), last - first >= 2 * widest_group);
  const FieldColumns& columns = factors.columns();
  std::int32_t p = first;
  if (wide) detail::run_groups_of<WidePacket>(points, columns, X, record, p, last);
  detail::run_groups_of<LanePacket>(points, columns, X, record, p, last);
  for (; p < last; ++p) points.run_point(p);
}

}  // namespace velmaris
