// The 512-bit evaluations of group_evaluation.hpp, built for AVX-512. Its
// kernels are instances in avx512_kernels, set by the build for this file
// alone, so that none of them can stand in for an AVX2 instance.

#include "group_evaluation.hpp"

#include "packet_evaluation.hpp"
#include "packet_math_avx512.hpp"

namespace velmaris {
namespace avx512 {

// Four points, V in the lower half of 512-bit registers and W in the upper.
template <int Order>
void evaluate_group(const FieldColumns& field, const LanePacket* position,
                    const LanePacket* multipliers, LanePacket* outputs) {
  evaluate_packets<Order, __m256d, __m512d>(field, position, multipliers, outputs);
}

// Eight points, one per lane.
template <int Order>
void evaluate_group(const FieldColumns& field, const WidePacket* position,
                    const WidePacket* multipliers, WidePacket* outputs) {
  evaluate_packets<Order, __m512d>(field, position, multipliers, outputs);
}

template void evaluate_group<1>(const FieldColumns&, const LanePacket*, const LanePacket*,
                                LanePacket*);
template void evaluate_group<2>(const FieldColumns&, const LanePacket*, const LanePacket*,
                                LanePacket*);
template void evaluate_group<3>(const FieldColumns&, const LanePacket*, const LanePacket*,
                                LanePacket*);
template void evaluate_group<1>(const FieldColumns&, const WidePacket*, const WidePacket*,
                                WidePacket*);
template void evaluate_group<2>(const FieldColumns&, const WidePacket*, const WidePacket*,
                                WidePacket*);
template void evaluate_group<3>(const FieldColumns&, const WidePacket*, const WidePacket*,
                                WidePacket*);

}  // namespace avx512
}  // namespace velmaris
