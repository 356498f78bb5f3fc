#pragma once
// The harmonic potential (without its central term) at one point as a Taylor
// jet: one pass of the sectoral/vertical recursion of the fully normalised
// solid harmonics V(n, m), W(n, m), run on jets so that all derivatives up to
// order K come out.

#include <immintrin.h>

#include <cstdint>

#include "compiler_hints.hpp"
#include "evaluation_counts.hpp"
#include "harmonics.hpp"
#include "jet_lanes.hpp"
#include "potential_recursion.hpp"
#include "radius_test.hpp"
#include "taylor_jet.hpp"

namespace velmaris {

// Each step of one point's recursion makes four independent jet products: the
// sectoral step XR*V, YR*W, XR*W, YR*V and the vertical step ZR*Vcur,
// rho*Vprev, ZR*Wcur, rho*Wprev. They run as one four-lane product over
// jets kept in lanes between steps:
//   sectoral      (V, W, W, V) of order m;
//   column        V of the degrees n and n - 1 in lanes 0 and 1, W of the same
//                 degrees in lanes 2 and 3; the current degree sits in lanes
//                 (Slot, 2 + Slot), and a step writes the next degree into the
//                 other two lanes;
//   U             the running sum, in lanes 0 and 1.
// Every coefficient of a step is finished before the next is started, so only
// that coefficient's partial results live in registers; the jets themselves
// stay where they are. Every lane performs exactly the scalar operations of the
// recursion, so the result is the scalar recursion's to the bit.
template <int K>
class PointRecursion {
 public:
  using Jet = TaylorJet<K>;
  using Lanes = JetLanes<K>;

  PointRecursion(const Jet& XR, const Jet& YR, const Jet& ZR, const Jet& rho, const Jet& V00)
      : sectoral_left_(Lanes::from(XR, YR, XR, YR)),
        vertical_left_{Lanes::from(ZR, rho, ZR, rho), Lanes::from(rho, ZR, rho, ZR)},
        sectoral_(Lanes::from(V00, Jet::zero(), Jet::zero(), V00)),
        column_(Lanes::zero()),
        U_(Lanes::zero()) {}

  VELMARIS_FLATTEN void sectoral_step(double f) {
    const __m256d fv = _mm256_set1_pd(f);
    for_each_coefficient_descending<K>([&](auto k) {
      const __m256d p = product_coefficient<K, k>(sectoral_left_.c, sectoral_.c);
      const __m256d swapped = swap_within_pairs(p);
      // Lane 0: XR*V - YR*W; lane 2: XR*W + YR*V.
      const __m256d sums =
          _mm256_blend_pd(_mm256_sub_pd(p, swapped), _mm256_add_pd(p, swapped), 0b0100);
      sectoral_.c[k] = spread_v_and_w(_mm256_mul_pd(fv, sums));
    });
  }

  // Current degree V(m, m), W(m, m) in slot 0; the older degree is zero.
  void start_column() {
    for (int i = 0; i < Lanes::size; ++i)
      column_.c[i] = _mm256_blend_pd(sectoral_.c[i], _mm256_setzero_pd(), 0b1010);
  }

  // Lanes of the older degree become a*(ZR*Vcur) - b*(rho*Vprev) and the
  // same for W. The left factors are ordered so that each product's current
  // degree meets ZR and its older degree meets rho.
  template <int Slot>
  VELMARIS_FLATTEN void vertical_step(double a, double b) {
    const __m256d weights = Slot == 0 ? _mm256_setr_pd(a, b, a, b) : _mm256_setr_pd(b, a, b, a);
    for_each_coefficient_descending<K>([&](auto k) {
      const __m256d p = product_coefficient<K, k>(vertical_left_[Slot].c, column_.c);
      const __m256d weighted = _mm256_mul_pd(weights, p);
      const __m256d next = _mm256_sub_pd(swap_within_pairs(weighted), weighted);
      column_.c[k] = _mm256_blend_pd(column_.c[k], next, Slot == 0 ? 0b1010 : 0b0101);
    });
  }

  template <int Slot>
  VELMARIS_FLATTEN void add_terms(double C, double S) {
    const __m256d cs = _mm256_setr_pd(C, C, S, S);
    for (int i = 0; i < Lanes::size; ++i) {
      const __m256d terms = _mm256_mul_pd(cs, column_.c[i]);
      // Lane Slot: (U + C*Vcur) + S*Wcur; copied to both U lanes.
      const __m256d sum = _mm256_add_pd(_mm256_add_pd(U_.c[i], terms), swap_halves(terms));
      U_.c[i] = _mm256_permute_pd(sum, Slot == 0 ? 0b0000 : 0b1111);
    }
  }

  Jet potential() const {
    Jet result;
    for (int i = 0; i < Lanes::size; ++i) result.c[i] = _mm256_cvtsd_f64(U_.c[i]);
    return result;
  }

 private:
  // (v0, v1, v2, v3) -> (v1, v0, v3, v2)
  static __m256d swap_within_pairs(__m256d v) { return _mm256_permute_pd(v, 0b0101); }
  // (v0, v1, v2, v3) -> (v2, v3, v0, v1)
  static __m256d swap_halves(__m256d v) { return _mm256_permute2f128_pd(v, v, 0x01); }
  // (v0, v1, v2, v3) -> (v0, v2, v2, v0): the sectoral layout (V, W, W, V)
  // from V in lane 0 and W in lane 2.
  static __m256d spread_v_and_w(__m256d v) { return _mm256_permute4x64_pd(v, 0x28); }

  Lanes sectoral_left_;     // (XR, YR, XR, YR)
  Lanes vertical_left_[2];  // by slot: (ZR, rho, ZR, rho), (rho, ZR, rho, ZR)
  Lanes sectoral_;
  Lanes column_;
  Lanes U_;
};

template <int K>
TaylorJet<K> potential_jet(const Harmonics& field, double x, double y, double z) {
  using Jet = TaylorJet<K>;

  const Jet X = Jet::variable(0, x);
  const Jet Y = Jet::variable(1, y);
  const Jet Z = Jet::variable(2, z);

  const Jet R2 = (jet_multiply(X, X) + jet_multiply(Y, Y)) + jet_multiply(Z, Z);
  check_radius_squared(R2[0]);
  count_single_point_evaluation(K);

  const Jet rho = jet_power(R2, -1.0);
  const Jet XR = jet_multiply(X, rho);
  const Jet YR = jet_multiply(Y, rho);
  const Jet ZR = jet_multiply(Z, rho);
  const Jet V00 = jet_power(rho, 0.5);  // V(0, 0) = 1/r; W(0, 0) = 0

  PointRecursion<K> recursion(XR, YR, ZR, rho, V00);
  run_potential_recursion(field, recursion);
  return recursion.potential();
}

}  // namespace velmaris
