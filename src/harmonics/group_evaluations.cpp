// The four-point evaluations of group_evaluations.hpp on the AVX2 path, and
// the choice between it and the 512-bit one.

#include "group_evaluations.hpp"

#include "jet_readout.hpp"
#include "lane_packets.hpp"
#include "potential_kernel.hpp"

namespace velmaris {
namespace groups {
namespace {

template <int K>
TaylorJet<K, __m256d> potential_at(const FieldColumns& field, const LanePacket* position) {
  return potential_jet_lanes<K>(field, load_packet(position[0]), load_packet(position[1]),
                                load_packet(position[2]));
}

void store_all(LanePacket* out, const __m256d* values, int count) {
  for (int k = 0; k < count; ++k) store_packet(out[k], values[k]);
}

}  // namespace

void acceleration(const FieldColumns& field, const LanePacket* position,
                  LanePacket* acceleration) {
  if (wide_registers_in_use()) return avx512::acceleration(field, position, acceleration);
  const JetLanes<1> u = potential_at<1>(field, position);
  store_all(acceleration, u.c.data() + 1, 3);
}

void acceleration_with_jacobian(const FieldColumns& field, const LanePacket* position,
                                LanePacket* acceleration, LanePacket* jacobian) {
  if (wide_registers_in_use())
    return avx512::acceleration_with_jacobian(field, position, acceleration, jacobian);
  const AccelerationJacobian<__m256d> r(potential_at<2>(field, position));
  store_all(acceleration, r.acceleration, 3);
  store_all(jacobian, r.jacobian, 9);
}

void acceleration_with_adjoints(const FieldColumns& field, const LanePacket* position,
                                const LanePacket* multipliers, LanePacket* acceleration,
                                LanePacket* jacobian, LanePacket* adjoint_gradient,
                                LanePacket* adjoint_hessian) {
  if (wide_registers_in_use())
    return avx512::acceleration_with_adjoints(field, position, multipliers, acceleration,
                                              jacobian, adjoint_gradient, adjoint_hessian);
  const __m256d lambda[3] = {load_packet(multipliers[0]), load_packet(multipliers[1]),
                             load_packet(multipliers[2])};
  const AdjointResults<__m256d> r(potential_at<3>(field, position), lambda);
  store_all(acceleration, r.acceleration, 3);
  store_all(jacobian, r.jacobian, 9);
  store_all(adjoint_gradient, r.adjoint_gradient, 3);
  store_all(adjoint_hessian, r.adjoint_hessian, 9);
}

}  // namespace groups
}  // namespace velmaris
