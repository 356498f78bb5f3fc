#pragma once
// Eight points per evaluation in 512-bit registers, where the processor has
// them (AVX-512 F, VL and DQ). The choice is made once, at the first use, from
// the processor's own report; VELMARIS_HARMONICS_FORCE_AVX2=1 in the
// environment keeps the four-lane AVX2 path. Every result is the same to the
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

// Whether the batch operations take eight points per evaluation.
bool wide_registers_in_use();

// Switches the path for the tests and benchmarks that compare the two; wide
// registers are taken only where available. Not for use while other threads
// evaluate.
void use_wide_registers(bool wide);

// Whether all eight lanes of a position pass the radius test.
bool radii_valid(const WidePacket* position);

namespace avx512 {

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
