// The four-point evaluations of group_evaluations.hpp on the AVX2 path, and
// the choice between it and the 512-bit one.

#include "group_evaluations.hpp"

#include "group_outputs.hpp"
#include "lane_packets.hpp"
#include "potential_kernel.hpp"

namespace velmaris {
namespace groups {
namespace {

// The potential of order K at the four points, for group_outputs.hpp.
auto potential_at(const FieldColumns& field, const LanePacket* position) {
  // The callable keeps a reference to field and the pointer position, so both must outlive it.
  // order arrives as a type whose ::value is the jet order, letting group_outputs.hpp pick the
  // order at compile time; each call reloads the three coordinate packets.
  return [&field, position](auto order) {
    return potential_jet_lanes<decltype(order)::value>(
        field, load_packet(position[0]), load_packet(position[1]), load_packet(position[2]));
  };
}

}  // namespace

// wide_registers_in_use() is asked on every call; when true the whole evaluation goes to the
// 512-bit kernel and the four-lane path below never runs.
void acceleration(const FieldColumns& field, const LanePacket* position,
                  LanePacket* acceleration) {
  if (wide_registers_in_use()) return avx512::acceleration(field, position, acceleration);
  // store_acceleration decides which jet order to ask the callable for and writes the three result
  // packets.
  store_acceleration(potential_at(field, position), acceleration);
}

void acceleration_with_jacobian(const FieldColumns& field, const LanePacket* position,
                                LanePacket* acceleration, LanePacket* jacobian) {
  if (wide_registers_in_use())
    return avx512::acceleration_with_jacobian(field, position, acceleration, jacobian);
  store_acceleration_with_jacobian(potential_at(field, position), acceleration, jacobian);
}

// Only this form takes multipliers; they are passed on unchanged to whichever path runs.
void acceleration_with_adjoints(const FieldColumns& field, const LanePacket* position,
                                const LanePacket* multipliers, LanePacket* acceleration,
                                LanePacket* jacobian, LanePacket* adjoint_gradient,
                                LanePacket* adjoint_hessian) {
  if (wide_registers_in_use())
    return avx512::acceleration_with_adjoints(field, position, multipliers, acceleration,
                                              jacobian, adjoint_gradient, adjoint_hessian);
  // Both paths write the same four output arrays, matrices as nine column-major packets.
  store_acceleration_with_adjoints(potential_at(field, position), multipliers, acceleration,
                                   jacobian, adjoint_gradient, adjoint_hessian);
}

}  // namespace groups
}  // namespace velmaris
