#pragma once
// The outputs of one group evaluation (four or eight points) from its
// potential jet, for every packet type: stored packet by packet, three for a
// vector and nine column-major for a matrix. `potential(order)` evaluates the
// group's jet of that order (std::integral_constant<int, K>); load_packet and
// store_packet move a packet in and out of its register (lane_packets.hpp,
// and the eight-point unit's own).

#include <type_traits>

#include "field_columns.hpp"
#include "jet_readout.hpp"
#include "kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <class Packet, class Register>
void store_packets(Packet* out, const Register* values, int count) {
  for (int k = 0; k < count; ++k) store_packet(out[k], values[k]);
}

template <class Potential, class Packet>
void store_acceleration(Potential&& potential, Packet* acceleration) {
  const auto u = potential(std::integral_constant<int, 1>{});
  store_packets(acceleration, u.c.data() + 1, 3);
}

template <class Potential, class Packet>
void store_acceleration_with_jacobian(Potential&& potential, Packet* acceleration,
                                      Packet* jacobian) {
  const auto u = potential(std::integral_constant<int, 2>{});
  const AccelerationJacobian<typename decltype(u)::Scalar> r(u);
  store_packets(acceleration, r.acceleration, 3);
  store_packets(jacobian, r.jacobian, 9);
}

template <class Potential, class Packet>
void store_acceleration_with_adjoints(Potential&& potential, const Packet* multipliers,
                                      Packet* acceleration, Packet* jacobian,
                                      Packet* adjoint_gradient, Packet* adjoint_hessian) {
  using Register = decltype(load_packet(*multipliers));
  const Register lambda[3] = {load_packet(multipliers[0]), load_packet(multipliers[1]),
                              load_packet(multipliers[2])};
  const AdjointResults<Register> r(potential(std::integral_constant<int, 3>{}), lambda);
  store_packets(acceleration, r.acceleration, 3);
  store_packets(jacobian, r.jacobian, 9);
  store_packets(adjoint_gradient, r.adjoint_gradient, 3);
  store_packets(adjoint_hessian, r.adjoint_hessian, 9);
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
