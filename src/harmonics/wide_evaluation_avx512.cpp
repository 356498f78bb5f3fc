// The eight-point evaluations, built for AVX-512 (see wide_registers.hpp).
// Its kernels are instances in avx512_kernels, set by the build for this file
// alone, so that none of them can stand in for an AVX2 instance.

#include "jet_readout.hpp"
#include "lane_arithmetic_avx512.hpp"
#include "potential_lanes.hpp"
#include "wide_registers.hpp"


namespace velmaris {
namespace avx512 {
namespace {

__m512d load(const WidePacket& packet) { return _mm512_load_pd(packet.lane); }
void store(WidePacket& packet, __m512d value) { _mm512_store_pd(packet.lane, value); }

}  // namespace

void acceleration(const FieldColumns& field, const WidePacket* position,
                  WidePacket* acceleration) {
  const TaylorJet<1, __m512d> u =
      potential_jet_lanes<1>(field, load(position[0]), load(position[1]), load(position[2]));
  for (int k = 0; k < 3; ++k) store(acceleration[k], u.c[1 + k]);
}

void acceleration_with_jacobian(const FieldColumns& field, const WidePacket* position,
                                WidePacket* acceleration, WidePacket* jacobian) {
  const AccelerationJacobian<__m512d> r(
      potential_jet_lanes<2>(field, load(position[0]), load(position[1]), load(position[2])));
  for (int k = 0; k < 3; ++k) store(acceleration[k], r.acceleration[k]);
  for (int e = 0; e < 9; ++e) store(jacobian[e], r.jacobian[e]);
}

void acceleration_with_adjoints(const FieldColumns& field, const WidePacket* position,
                                const WidePacket* multipliers, WidePacket* acceleration,
                                WidePacket* jacobian, WidePacket* adjoint_gradient,
                                WidePacket* adjoint_hessian) {
  const __m512d lambda[3] = {load(multipliers[0]), load(multipliers[1]), load(multipliers[2])};
  const AdjointResults<__m512d> r(
      potential_jet_lanes<3>(field, load(position[0]), load(position[1]), load(position[2])),
      lambda);
  for (int k = 0; k < 3; ++k) {
    store(acceleration[k], r.acceleration[k]);
    store(adjoint_gradient[k], r.adjoint_gradient[k]);
  }
  for (int e = 0; e < 9; ++e) {
    store(jacobian[e], r.jacobian[e]);
    store(adjoint_hessian[e], r.adjoint_hessian[e]);
  }
}

}  // namespace avx512
}  // namespace velmaris
