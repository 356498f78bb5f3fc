// The eight-point evaluations, built for AVX-512 (see wide_registers.hpp).
// Its kernels are instances in avx512_kernels, set by the build for this file
// alone, so that none of them can stand in for an AVX2 instance.

#include "jet_readout.hpp"
#include "lane_arithmetic_avx512.hpp"
#include "potential_lanes.hpp"
#include "vw_pair_recursion.hpp"
#include "wide_registers.hpp"


namespace velmaris {
namespace avx512 {
namespace {

__m512d load(const WidePacket& packet) { return _mm512_load_pd(packet.lane); }
void store(WidePacket& packet, __m512d value) { _mm512_store_pd(packet.lane, value); }
__m256d load(const LanePacket& packet) { return _mm256_load_pd(packet.lane); }
void store(LanePacket& packet, __m256d value) { _mm256_store_pd(packet.lane, value); }

// Four points with V and W side by side in 512-bit registers.
template <int K>
TaylorJet<K, __m256d> four_point_potential(const FieldColumns& field, const LanePacket* position) {
  count_lane_evaluation(K, 4);
  const PotentialSeed<K, __m256d> seed(load(position[0]), load(position[1]), load(position[2]),
                                       [](const __m256d&) {});
  VWPairRecursion<K> recursion(seed);
  run_potential_recursion(field, recursion);
  return recursion.potential();
}

}  // namespace

void acceleration(const FieldColumns& field, const LanePacket* position,
                  LanePacket* acceleration) {
  const TaylorJet<1, __m256d> u = four_point_potential<1>(field, position);
  for (int k = 0; k < 3; ++k) store(acceleration[k], u.c[1 + k]);
}

void acceleration_with_jacobian(const FieldColumns& field, const LanePacket* position,
                                LanePacket* acceleration, LanePacket* jacobian) {
  const AccelerationJacobian<__m256d> r(four_point_potential<2>(field, position));
  for (int k = 0; k < 3; ++k) store(acceleration[k], r.acceleration[k]);
  for (int e = 0; e < 9; ++e) store(jacobian[e], r.jacobian[e]);
}

void acceleration_with_adjoints(const FieldColumns& field, const LanePacket* position,
                                const LanePacket* multipliers, LanePacket* acceleration,
                                LanePacket* jacobian, LanePacket* adjoint_gradient,
                                LanePacket* adjoint_hessian) {
  const __m256d lambda[3] = {load(multipliers[0]), load(multipliers[1]), load(multipliers[2])};
  const AdjointResults<__m256d> r(four_point_potential<3>(field, position), lambda);
  for (int k = 0; k < 3; ++k) {
    store(acceleration[k], r.acceleration[k]);
    store(adjoint_gradient[k], r.adjoint_gradient[k]);
  }
  for (int e = 0; e < 9; ++e) {
    store(jacobian[e], r.jacobian[e]);
    store(adjoint_hessian[e], r.adjoint_hessian[e]);
  }
}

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
