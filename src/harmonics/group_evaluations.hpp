#pragma once
// Four or eight points in one evaluation, every radius already tested: what
// the four-lane forms of Harmonics and the batch operations' groups run. Four
// points take 512-bit registers (V and W side by side) where those are in use
// (wide_registers.hpp) and 256-bit ones otherwise; eight points run only
// where they are in use. Outputs: three packets, and nine column-major for a
// matrix. Each lane's results are the one-point evaluation's to the bit.

#include "argument_records.hpp"
#include "field_columns.hpp"
#include "wide_registers.hpp"

namespace velmaris {
namespace groups {

void acceleration(const FieldColumns& field, const LanePacket* position,
                  LanePacket* acceleration);
void acceleration_with_jacobian(const FieldColumns& field, const LanePacket* position,
                                LanePacket* acceleration, LanePacket* jacobian);
void acceleration_with_adjoints(const FieldColumns& field, const LanePacket* position,
                                const LanePacket* multipliers, LanePacket* acceleration,
                                LanePacket* jacobian, LanePacket* adjoint_gradient,
                                LanePacket* adjoint_hessian);

inline void acceleration(const FieldColumns& field, const WidePacket* position,
                         WidePacket* acceleration) {
  avx512::acceleration(field, position, acceleration);
}
inline void acceleration_with_jacobian(const FieldColumns& field, const WidePacket* position,
                                       WidePacket* acceleration, WidePacket* jacobian) {
  avx512::acceleration_with_jacobian(field, position, acceleration, jacobian);
}
inline void acceleration_with_adjoints(const FieldColumns& field, const WidePacket* position,
                                       const WidePacket* multipliers, WidePacket* acceleration,
                                       WidePacket* jacobian, WidePacket* adjoint_gradient,
                                       WidePacket* adjoint_hessian) {
  avx512::acceleration_with_adjoints(field, position, multipliers, acceleration, jacobian,
                                     adjoint_gradient, adjoint_hessian);
}

}  // namespace groups
}  // namespace velmaris
