// The eight-point evaluations, built for AVX-512 (see wide_registers.hpp).
// Its kernels are instances in avx512_kernels, set by the build for this file
// alone, so that none of them can stand in for an AVX2 instance.

#include "jet_readout.hpp"
#include "lane_arithmetic_avx512.hpp"
#include "potential_kernel.hpp"
#include "wide_registers.hpp"


namespace velmaris {
namespace avx512 {
namespace {

__m512d load(const WidePacket& packet) { return _mm512_load_pd(packet.lane); }
void store(WidePacket& packet, __m512d value) { _mm512_store_pd(packet.lane, value); }
__m256d load(const LanePacket& packet) { return _mm256_load_pd(packet.lane); }
void store(LanePacket& packet, __m256d value) { _mm256_store_pd(packet.lane, value); }

template <class Packet, class Register>
void store_all(Packet* out, const Register* values, int count) {
  for (int k = 0; k < count; ++k) store(out[k], values[k]);
}

template <class Packet, class Register>
void store_adjoint_results(const AdjointResults<Register>& r, Packet* acceleration,
                           Packet* jacobian, Packet* adjoint_gradient, Packet* adjoint_hessian) {
  store_all(acceleration, r.acceleration, 3);
  store_all(jacobian, r.jacobian, 9);
  store_all(adjoint_gradient, r.adjoint_gradient, 3);
  store_all(adjoint_hessian, r.adjoint_hessian, 9);
}

// Four points with V and W side by side in 512-bit registers.
// The potential's jet at the points of `position`: four with V and W side by
// side in 512-bit registers, or eight, one per lane.
template <int K>
TaylorJet<K, __m256d> potential_at(const FieldColumns& field, const LanePacket* position) {
  count_lane_evaluation(K, 4);
  const PotentialSeed<K, __m256d> seed(load(position[0]), load(position[1]), load(position[2]),
                                       [](const __m256d&) {});
  PotentialKernel<K, __m512d> kernel(seed);  // V in the lower half, W in the upper
  run_potential_recursion(field, kernel);
  return kernel.potential();
}

template <int K>
TaylorJet<K, __m512d> potential_at(const FieldColumns& field, const WidePacket* position) {
  return potential_jet_lanes<K>(field, load(position[0]), load(position[1]), load(position[2]));
}

template <class Packet>
void acceleration_at(const FieldColumns& field, const Packet* position, Packet* acceleration) {
  const auto u = potential_at<1>(field, position);
  store_all(acceleration, u.c.data() + 1, 3);
}

template <class Packet>
void acceleration_with_jacobian_at(const FieldColumns& field, const Packet* position,
                                   Packet* acceleration, Packet* jacobian) {
  using Register = decltype(load(*position));
  const AccelerationJacobian<Register> r(potential_at<2>(field, position));
  store_all(acceleration, r.acceleration, 3);
  store_all(jacobian, r.jacobian, 9);
}

template <class Packet>
void acceleration_with_adjoints_at(const FieldColumns& field, const Packet* position,
                                   const Packet* multipliers, Packet* acceleration,
                                   Packet* jacobian, Packet* adjoint_gradient,
                                   Packet* adjoint_hessian) {
  using Register = decltype(load(*position));
  const Register lambda[3] = {load(multipliers[0]), load(multipliers[1]), load(multipliers[2])};
  const AdjointResults<Register> r(potential_at<3>(field, position), lambda);
  store_adjoint_results(r, acceleration, jacobian, adjoint_gradient, adjoint_hessian);
}

}  // namespace

void acceleration(const FieldColumns& field, const LanePacket* position,
                  LanePacket* acceleration) {
  acceleration_at(field, position, acceleration);
}

void acceleration_with_jacobian(const FieldColumns& field, const LanePacket* position,
                                LanePacket* acceleration, LanePacket* jacobian) {
  acceleration_with_jacobian_at(field, position, acceleration, jacobian);
}

void acceleration_with_adjoints(const FieldColumns& field, const LanePacket* position,
                                const LanePacket* multipliers, LanePacket* acceleration,
                                LanePacket* jacobian, LanePacket* adjoint_gradient,
                                LanePacket* adjoint_hessian) {
  acceleration_with_adjoints_at(field, position, multipliers, acceleration, jacobian,
                                adjoint_gradient, adjoint_hessian);
}

void acceleration(const FieldColumns& field, const WidePacket* position,
                  WidePacket* acceleration) {
  acceleration_at(field, position, acceleration);
}

void acceleration_with_jacobian(const FieldColumns& field, const WidePacket* position,
                                WidePacket* acceleration, WidePacket* jacobian) {
  acceleration_with_jacobian_at(field, position, acceleration, jacobian);
}

void acceleration_with_adjoints(const FieldColumns& field, const WidePacket* position,
                                const WidePacket* multipliers, WidePacket* acceleration,
                                WidePacket* jacobian, WidePacket* adjoint_gradient,
                                WidePacket* adjoint_hessian) {
  acceleration_with_adjoints_at(field, position, multipliers, acceleration, jacobian,
                                adjoint_gradient, adjoint_hessian);
}

}  // namespace avx512
}  // namespace velmaris
