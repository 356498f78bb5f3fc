#pragma once
// 512-bit registers, where the processor has them (AVX-512 F, VL and DQ):
// eight points per evaluation for the batch operations, and for the four-lane
// operations four points with V and W side by side. The choice is made once,
// at the first use, from the processor's own report;
// VELMARIS_HARMONICS_FORCE_AVX2=1 in the environment keeps the four-lane AVX2
// path. Every result is the same to the
// bit either way: each lane runs the one-point chain of operations.
//
// The eight-point kernels live in a translation unit of their own, built for
// AVX-512 with its kernels in a namespace of their own (kernel_namespace.hpp),
// and nothing reaches them unless wide_registers_in_use().

#include "argument_records.hpp"
#include "field_columns.hpp"

namespace velmaris {

// One scalar for eight independent points, lanes 0 to 7.
struct alignas(64) WidePacket {
  double lane[8];
};

// Whether the processor and the operating system support AVX-512 F, VL, DQ.
bool wide_registers_available();

// Whether the evaluations use 512-bit registers: eight points per evaluation
// in the batch operations, V and W side by side for four points.
bool wide_registers_in_use();

// Switches the path for the tests and benchmarks that compare the two; wide
// registers are taken only where available. Not for use while other threads
// evaluate.
void use_wide_registers(bool wide);

// Whether all eight lanes of a position pass the radius test.
bool radii_valid(const WidePacket* position);

namespace avx512 {

// Four points, one per lane, V and W of each in the two halves of 512-bit
// registers; every lane must pass the radius test. Outputs as the four-lane
// forms of Harmonics: three packets, and nine column-major for a matrix.
void acceleration(const FieldColumns& field, const LanePacket* position,
                  LanePacket* acceleration);
void acceleration_with_jacobian(const FieldColumns& field, const LanePacket* position,
                                LanePacket* acceleration, LanePacket* jacobian);
void acceleration_with_adjoints(const FieldColumns& field, const LanePacket* position,
                                const LanePacket* multipliers, LanePacket* acceleration,
                                LanePacket* jacobian, LanePacket* adjoint_gradient,
                                LanePacket* adjoint_hessian);

// Eight points, one per lane; every lane must pass the radius test. Outputs
// as the four-lane forms: three packets, and nine column-major for a matrix.
void acceleration(const FieldColumns& field, const WidePacket* position,
                  WidePacket* acceleration);
void acceleration_with_jacobian(const FieldColumns& field, const WidePacket* position,
                                WidePacket* acceleration, WidePacket* jacobian);
void acceleration_with_adjoints(const FieldColumns& field, const WidePacket* position,
                                const WidePacket* multipliers, WidePacket* acceleration,
                                WidePacket* jacobian, WidePacket* adjoint_gradient,
                                WidePacket* adjoint_hessian);

}  // namespace avx512
}  // namespace velmaris
