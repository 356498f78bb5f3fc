// The 512-bit evaluations of group_evaluation.hpp, built for AVX-512. Its
// kernels are instances in avx512_kernels, set by the build for this file
// alone, so that none of them can stand in for an AVX2 instance.

#include "evaluation/group_evaluation.hpp"

#include "evaluation/register_evaluation.hpp"
#include "registers/registers_avx512.hpp"

namespace velmaris {
namespace avx512 {

// Four points, V in the lower half of 512-bit registers and W in the upper.
template <int Order>
void evaluate_group(const FieldColumns& field, const LaneArray<4>* position,
                    const LaneArray<4>* multipliers, LaneArray<4>* outputs) {
  evaluate_in_registers<Order, __m256d, __m512d>(field, position, multipliers, outputs);
}

// Eight points, one per lane.
template <int Order>
void evaluate_group(const FieldColumns& field, const LaneArray<8>* position,
                    const LaneArray<8>* multipliers, LaneArray<8>* outputs) {
  evaluate_in_registers<Order, __m512d>(field, position, multipliers, outputs);
}

template void evaluate_group<1>(const FieldColumns&, const LaneArray<4>*, const LaneArray<4>*,
                                LaneArray<4>*);
template void evaluate_group<2>(const FieldColumns&, const LaneArray<4>*, const LaneArray<4>*,
                                LaneArray<4>*);
template void evaluate_group<3>(const FieldColumns&, const LaneArray<4>*, const LaneArray<4>*,
                                LaneArray<4>*);
template void evaluate_group<1>(const FieldColumns&, const LaneArray<8>*, const LaneArray<8>*,
                                LaneArray<8>*);
template void evaluate_group<2>(const FieldColumns&, const LaneArray<8>*, const LaneArray<8>*,
                                LaneArray<8>*);
template void evaluate_group<3>(const FieldColumns&, const LaneArray<8>*, const LaneArray<8>*,
                                LaneArray<8>*);

}  // namespace avx512
}  // namespace velmaris
