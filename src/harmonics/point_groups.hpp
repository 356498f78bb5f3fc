#pragma once
// The group runner: every evaluation of several points goes through it, the
// batch operations' and the four-lane operations' (lane_points.hpp) alike.
// It takes the points in ascending order, in groups of eight or four, one
// point per lane, so that each coefficient and each recursion factor serves
// all the lanes; it owns the three choices that involve:
//   - the registers: 512-bit ones (AVX-512 F, VL, DQ) where the processor has
//     them, chosen once per process at the first use; then groups are of
//     eight points while eight remain, then of four (V and W side by side in
//     one register), otherwise of four in 256-bit registers.
//     VELMARIS_HARMONICS_FORCE_AVX2=1 in the environment keeps 256 bits.
//   - the factor table: the recursion factors computed once for the run when
//     more than one group may read them (vertical_factor_table.hpp);
//   - bad points: a group with a point whose radius fails, and the last
//     points that fill no group, are evaluated point by point, so a failure
//     leaves exactly what a loop over single points leaves.
// Every lane's outputs are the one-point evaluation's to the bit, so the
// results do not depend on any of these choices.
//
// The caller describes its points by a class with
//   static constexpr int order;        1, 2 or 3: the outputs it needs
//                                      (field_outputs.hpp)
//   void read(std::int32_t p, double* position, double* multipliers);
//                                      point p's position and, at order 3,
//                                      its multipliers (three doubles each)
//   void write(std::int32_t p, const FieldOutputs<order, double>& outputs);
//   void fail(std::int32_t p);         point p's evaluation has failed; the
//                                      error leaves once this returns
// and the runner calls read and write in ascending order of points; a whole
// group is read before any of it is written. Points already held in packets
// may also give the runner whole groups of a packet type, which it then takes
// in place of reading and writing lane by lane:
//   void read_group(std::int32_t p, Packet* position, Packet* multipliers);
//   void write_group(std::int32_t p, const FieldOutputs<order, Packet>& outputs);

#include <cstdint>
#include <type_traits>
#include <utility>

#include "field_columns.hpp"
#include "field_outputs.hpp"
#include "group_evaluation.hpp"
#include "packets.hpp"
#include "radius_test.hpp"
#include "vertical_factor_table.hpp"

namespace velmaris {

// Whether the processor and the operating system support AVX-512 F, VL, DQ.
bool wide_registers_available();

// Whether the runner uses 512-bit registers.
bool wide_registers_in_use();

// Switches the registers for the tests and benchmarks that compare the two;
// 512-bit ones are taken only where available. Not for use while other
// threads evaluate.
void use_wide_registers(bool wide);

namespace detail {

template <int Order, class Packet>
void evaluate_group(bool wide, const FieldColumns& field, const Packet* position,
                    const Packet* multipliers, Packet* outputs) {
  if constexpr (std::is_same<Packet, WidePacket>::value)
    avx512::evaluate_group<Order>(field, position, multipliers, outputs);
  else if (wide)
    avx512::evaluate_group<Order>(field, position, multipliers, outputs);
  else
    avx2::evaluate_group<Order>(field, position, multipliers, outputs);
}

// One point, through the caller's fail when it throws.
template <class Points>
void run_point(const FieldColumns& field, Points& points, std::int32_t p) {
  constexpr int order = Points::order;
  double position[3], multipliers[3];
  points.read(p, position, multipliers);
  FieldOutputs<order, double> outputs;
  try {
    evaluate_point<order>(field, position, order == 3 ? multipliers : nullptr, outputs.values);
  } catch (...) {
    points.fail(p);
    throw;
  }
  points.write(p, outputs);
}

// Whether Points reads and writes whole groups of Packet (the header's comment).
template <class Points, class Packet, class = void>
struct reads_groups : std::false_type {};
template <class Points, class Packet>
struct reads_groups<Points, Packet,
                    std::void_t<decltype(std::declval<Points&>().read_group(
                                    std::int32_t{}, std::declval<Packet*>(), std::declval<Packet*>()))>>
    : std::true_type {};

// Groups of Packet's width from p on while whole ones remain.
template <class Packet, class Points>
void run_groups(bool wide, const FieldColumns& field, const FieldColumns& tabulated,
                Points& points, std::int32_t& p, std::int32_t last) {
  constexpr int order = Points::order;
  constexpr std::int32_t width = Packet::width;
  for (; last - p >= width; p += width) {
    Packet position[3], multipliers[3];
    if constexpr (reads_groups<Points, Packet>::value) {
      points.read_group(p, position, multipliers);
    } else {
      for (int l = 0; l < width; ++l) {
        double x[3], lambda[3];
        points.read(p + l, x, lambda);
        for (int k = 0; k < 3; ++k) {
          position[k].lane[l] = x[k];
          if (order == 3) multipliers[k].lane[l] = lambda[k];
        }
      }
    }
    if (!radii_valid(position)) {
      for (std::int32_t q = p; q < p + width; ++q) run_point(field, points, q);
      continue;
    }
    FieldOutputs<order, Packet> outputs;
    evaluate_group<order>(wide, tabulated, position, order == 3 ? multipliers : nullptr,
                          outputs.values);
    if constexpr (reads_groups<Points, Packet>::value)
      points.write_group(p, outputs);
    else
      for (int l = 0; l < width; ++l) points.write(p + l, lane_of(outputs, l));
  }
}

template <class Points>
void run_on_columns(bool wide, const FieldColumns& field, const FieldColumns& tabulated,
                    Points& points, std::int32_t first, std::int32_t last) {
  std::int32_t p = first;
  if (wide) run_groups<WidePacket>(wide, field, tabulated, points, p, last);
  run_groups<LanePacket>(wide, field, tabulated, points, p, last);
  for (; p < last; ++p) run_point(field, points, p);
}

// A frame of its own for the 64 KiB table, so that a run too short to share
// it (four lanes, one group) neither builds it nor reserves its stack.
template <class Points>
[[gnu::noinline]] void run_with_factor_table(bool wide, const FieldColumns& field, Points& points,
                                             std::int32_t first, std::int32_t last) {
  const VerticalFactorTable factors(field, true);
  run_on_columns(wide, field, factors.columns(), points, first, last);
}

}  // namespace detail

// Runs points first .. last - 1 of `points` on the field.
template <class Points>
void run_point_groups(const FieldColumns& field, Points& points, std::int32_t first,
                      std::int32_t last) {
  const bool wide = wide_registers_in_use();
  const std::int32_t widest = wide ? WidePacket::width : LanePacket::width;
  if (last - first >= 2 * widest)
    detail::run_with_factor_table(wide, field, points, first, last);
  else
    detail::run_on_columns(wide, field, field, points, first, last);
}

}  // namespace velmaris
