#pragma once
// The evaluations the group runner (group_runner.hpp) calls: one point, or a
// group of four or eight points whose radii have all passed, one point per
// lane. Each lane's outputs are the one-point evaluation's to the bit. Order
// is the order of the jets; `outputs` receives the values of a
// FieldOutputs<Order, ...> (field_outputs.hpp), so that only plain records
// cross between the units. The multipliers are read at order 3 only.
//
// The AVX2 unit (group_evaluation_avx2.cpp) holds the one-point and the
// four-point evaluations. The AVX-512 unit (group_evaluation_avx512.cpp),
// built for AVX-512 with its kernels in a namespace of their own
// (kernel_namespace.hpp), holds four points with V and W side by side in
// 512-bit registers and eight points one per lane; nothing calls it unless
// the runner has chosen 512-bit registers.

#include "recursion/field_columns.hpp"
#include "registers/lane_arrays.hpp"

namespace velmaris {

// One point; throws std::invalid_argument when its radius fails.
template <int Order>
void evaluate_point(const FieldColumns& field, const double* position, const double* multipliers,
                    double* outputs);

namespace avx2 {
template <int Order>
void evaluate_group(const FieldColumns& field, const LaneArray<4>* position,
                    const LaneArray<4>* multipliers, LaneArray<4>* outputs);
}  // namespace avx2

namespace avx512 {
template <int Order>
void evaluate_group(const FieldColumns& field, const LaneArray<4>* position,
                    const LaneArray<4>* multipliers, LaneArray<4>* outputs);
template <int Order>
void evaluate_group(const FieldColumns& field, const LaneArray<8>* position,
                    const LaneArray<8>* multipliers, LaneArray<8>* outputs);
}  // namespace avx512

}  // namespace velmaris
