#pragma once
// The group runner: every evaluation of several points goes through it, the
// batch operations' and the four-lane operations' (function/lane_points.hpp)
// alike.
// It takes the points in ascending order, in groups of eight or four, one
// point per lane, so that each coefficient and each recursion factor serves
// all the lanes; it owns the three choices that involve:
//   - the registers: 512-bit ones (AVX-512 F, VL, DQ) where the processor has
//     them, chosen once per process at the first use; then groups are of
//     eight points while eight remain, then of four (V and W side by side in
//     one register), otherwise of four in 256-bit registers.
//     VELMARIS_HARMONICS_FORCE_AVX2=1 in the environment keeps 256 bits.
//   - the factor table: the recursion factors computed once for the run when
//     more than one group may read them (recursion/vertical_factor_table.hpp);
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
// group is read before any of it is written. Points already held in lane
// arrays may also give the runner whole groups of one lane array type, which
// it then takes in place of reading and writing lane by lane:
//   void read_group(std::int32_t p, Array* position, Array* multipliers);
//   void write_group(std::int32_t p, const FieldOutputs<order, Array>& outputs);

#include <cstdint>
#include <type_traits>
#include <utility>

#include "evaluation/field_outputs.hpp"
#include "evaluation/group_evaluation.hpp"
#include "evaluation/point_runner.hpp"
#include "recursion/field_columns.hpp"
#include "recursion/radius_test.hpp"
#include "recursion/vertical_factor_table.hpp"
#include "registers/lane_arrays.hpp"

namespace velmaris {

// Whether the processor and the operating system support AVX-512 F, VL, DQ.
bool wide_registers_available();

// Whether the runner uses 512-bit registers.
bool wide_registers_in_use();

// Switches the registers for the tests and benchmarks that compare the two;
// 512-bit ones are taken only where available. Not for use while other
// threads evaluate.
void use_wide_registers(bool wide);

namespace group_runner_detail {

template <int Order, class Array>
void evaluate_group(bool wide, const FieldColumns& field, const Array* position,
                    const Array* multipliers, Array* outputs) {
  if constexpr (std::is_same<Array, LaneArray<8>>::value)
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
  velmaris::run_point(points, p,
                      [&](const double* position, const double* multipliers,
                          FieldOutputs<order, double>& outputs) {
                        evaluate_point<order>(field, position, multipliers, outputs.values);
                      });
}

// Whether Points reads and writes whole groups of Array (the header's comment).
template <class Points, class Array, class = void>
struct reads_groups : std::false_type {};
template <class Points, class Array>
struct reads_groups<Points, Array,
                    std::void_t<decltype(std::declval<Points&>().read_group(
                                    std::int32_t{}, std::declval<Array*>(), std::declval<Array*>()))>>
    : std::true_type {};

// Groups of Array's width from p on while whole ones remain.
template <class Array, class Points>
void run_whole_groups(bool wide, const FieldColumns& field, const FieldColumns& tabulated,
                Points& points, std::int32_t& p, std::int32_t last) {
  constexpr int order = Points::order;
  constexpr std::int32_t width = Array::width;
  for (; last - p >= width; p += width) {
    Array position[3], multipliers[3];
    if constexpr (reads_groups<Points, Array>::value) {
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
    FieldOutputs<order, Array> outputs;
    evaluate_group<order>(wide, tabulated, position, order == 3 ? multipliers : nullptr,
                          outputs.values);
    if constexpr (reads_groups<Points, Array>::value)
      points.write_group(p, outputs);
    else
      for (int l = 0; l < width; ++l) points.write(p + l, lane_of(outputs, l));
  }
}

template <class Points>
void run_on_columns(bool wide, const FieldColumns& field, const FieldColumns& tabulated,
                    Points& points, std::int32_t first, std::int32_t last) {
  std::int32_t p = first;
  if (wide) run_whole_groups<LaneArray<8>>(wide, field, tabulated, points, p, last);
  run_whole_groups<LaneArray<4>>(wide, field, tabulated, points, p, last);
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

}  // namespace group_runner_detail

// Runs points first .. last - 1 of `points` on the field.
template <class Points>
void run_groups(const FieldColumns& field, Points& points, std::int32_t first,
                      std::int32_t last) {
  const bool wide = wide_registers_in_use();
  const std::int32_t widest = wide ? LaneArray<8>::width : LaneArray<4>::width;
  if (last - first >= 2 * widest)
    group_runner_detail::run_with_factor_table(wide, field, points, first, last);
  else
    group_runner_detail::run_on_columns(wide, field, field, points, first, last);
}

}  // namespace velmaris
