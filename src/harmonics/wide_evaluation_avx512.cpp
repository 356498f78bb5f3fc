// The eight-point evaluations, built for AVX-512 (see wide_registers.hpp).
// Its kernels are instances in avx512_kernels, set by the build for this file
// alone, so that none of them can stand in for an AVX2 instance.

#include "group_outputs.hpp"
#include "lane_arithmetic_avx512.hpp"
#include "lane_packets.hpp"
#include "potential_kernel.hpp"
#include "wide_registers.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

inline __m512d load_packet(const WidePacket& packet) { return _mm512_load_pd(packet.lane); }
inline void store_packet(WidePacket& packet, __m512d value) {
  _mm512_store_pd(packet.lane, value);
}

}  // namespace VELMARIS_KERNELS

namespace avx512 {
namespace {

// The potential of order K at the points of `position`, for
// group_outputs.hpp: four with V and W side by side in 512-bit registers, or
// eight, one per lane.
auto potential_at(const FieldColumns& field, const LanePacket* position) {
  return [&field, position](auto order) {
    constexpr int K = decltype(order)::value;
    count_lane_evaluation(K, 4);
    const PotentialSeed<K, __m256d> seed(load_packet(position[0]), load_packet(position[1]),
                                         load_packet(position[2]), [](const __m256d&) {});
    PotentialKernel<K, __m512d> kernel(seed);  // V in the lower half, W in the upper
    run_potential_recursion(field, kernel);
    return kernel.potential();
  };
}

auto potential_at(const FieldColumns& field, const WidePacket* position) {
  return [&field, position](auto order) {
    return potential_jet_lanes<decltype(order)::value>(
        field, load_packet(position[0]), load_packet(position[1]), load_packet(position[2]));
  };
}

}  // namespace

void acceleration(const FieldColumns& field, const LanePacket* position,
                  LanePacket* acceleration) {
  store_acceleration(potential_at(field, position), acceleration);
}

void acceleration_with_jacobian(const FieldColumns& field, const LanePacket* position,
                                LanePacket* acceleration, LanePacket* jacobian) {
  store_acceleration_with_jacobian(potential_at(field, position), acceleration, jacobian);
}

void acceleration_with_adjoints(const FieldColumns& field, const LanePacket* position,
                                const LanePacket* multipliers, LanePacket* acceleration,
                                LanePacket* jacobian, LanePacket* adjoint_gradient,
                                LanePacket* adjoint_hessian) {
  store_acceleration_with_adjoints(potential_at(field, position), multipliers, acceleration,
                                   jacobian, adjoint_gradient, adjoint_hessian);
}

void acceleration(const FieldColumns& field, const WidePacket* position,
                  WidePacket* acceleration) {
  store_acceleration(potential_at(field, position), acceleration);
}

void acceleration_with_jacobian(const FieldColumns& field, const WidePacket* position,
                                WidePacket* acceleration, WidePacket* jacobian) {
  store_acceleration_with_jacobian(potential_at(field, position), acceleration, jacobian);
}

void acceleration_with_adjoints(const FieldColumns& field, const WidePacket* position,
                                const WidePacket* multipliers, WidePacket* acceleration,
                                WidePacket* jacobian, WidePacket* adjoint_gradient,
                                WidePacket* adjoint_hessian) {
  store_acceleration_with_adjoints(potential_at(field, position), multipliers, acceleration,
                                   jacobian, adjoint_gradient, adjoint_hessian);
}

}  // namespace avx512
}  // namespace velmaris
