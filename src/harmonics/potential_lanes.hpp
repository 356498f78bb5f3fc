#pragma once
// The harmonic potential at four points at once, one point per lane: the
// recursion of potential_jet run on JetLanes whose lane l is point l's jet.
// Every recursion factor and coefficient is loaded once for the four points,
// and each lane performs exactly the scalar operations of potential_jet, so
// lane l is potential_jet at point l to the bit.

#include <immintrin.h>

#include "compiler_hints.hpp"
#include "evaluation_counts.hpp"
#include "harmonics.hpp"
#include "jet_lanes.hpp"
#include "potential_recursion.hpp"
#include "radius_test.hpp"

namespace velmaris {

template <int K>
class PointLanesRecursion {
 public:
  using Lanes = JetLanes<K>;

  PointLanesRecursion(const Lanes& XR, const Lanes& YR, const Lanes& ZR, const Lanes& rho,
                      const Lanes& V00)
      : XR_(XR), YR_(YR), ZR_(ZR), rho_(rho), V_(V00), W_(Lanes::zero()), U_(Lanes::zero()) {}

  VELMARIS_FLATTEN void sectoral_step(double f) {
    const __m256d fv = _mm256_set1_pd(f);
    for_each_coefficient_descending<K>([&](auto k) {
      __m256d xv, xw, yv, yw;
      product_coefficient_pair<K, k>(XR_.c, V_.c, W_.c, xv, xw);
      product_coefficient_pair<K, k>(YR_.c, V_.c, W_.c, yv, yw);
      V_.c[k] = _mm256_mul_pd(fv, _mm256_sub_pd(xv, yw));
      W_.c[k] = _mm256_mul_pd(fv, _mm256_add_pd(xw, yv));
    });
  }

  void start_column() {
    Vn_[0] = V_;
    Wn_[0] = W_;
    Vn_[1] = Lanes::zero();
    Wn_[1] = Lanes::zero();
  }

  // The older degree's slot becomes a*(ZR*Vcur) - b*(rho*Vprev), and the same
  // for W.
  template <int Slot>
  VELMARIS_FLATTEN void vertical_step(double a, double b) {
    const __m256d av = _mm256_set1_pd(a);
    const __m256d bv = _mm256_set1_pd(b);
    Lanes& V_older = Vn_[1 - Slot];
    Lanes& W_older = Wn_[1 - Slot];
    const Lanes& V_current = Vn_[Slot];
    const Lanes& W_current = Wn_[Slot];
    for_each_coefficient_descending<K>([&](auto k) {
      __m256d zv, zw, rv, rw;
      product_coefficient_pair<K, k>(ZR_.c, V_current.c, W_current.c, zv, zw);
      product_coefficient_pair<K, k>(rho_.c, V_older.c, W_older.c, rv, rw);
      V_older.c[k] = _mm256_sub_pd(_mm256_mul_pd(av, zv), _mm256_mul_pd(bv, rv));
      W_older.c[k] = _mm256_sub_pd(_mm256_mul_pd(av, zw), _mm256_mul_pd(bv, rw));
    });
  }

  template <int Slot>
  VELMARIS_FLATTEN void add_terms(double C, double S) {
    const __m256d cv = _mm256_set1_pd(C);
    const __m256d sv = _mm256_set1_pd(S);
    for (int i = 0; i < Lanes::size; ++i) {
      U_.c[i] = _mm256_add_pd(_mm256_add_pd(U_.c[i], _mm256_mul_pd(cv, Vn_[Slot].c[i])),
                              _mm256_mul_pd(sv, Wn_[Slot].c[i]));
    }
  }

  const Lanes& potential() const { return U_; }

 private:
  Lanes XR_, YR_, ZR_, rho_;
  Lanes V_, W_;      // V(m, m), W(m, m) of the current order
  Lanes Vn_[2];      // the column's two degrees, by slot
  Lanes Wn_[2];
  Lanes U_;
};

// The potential jets at the four points (x[l], y[l], z[l]). Every lane must
// pass radii_valid: the caller tests the four radii first.
template <int K>
JetLanes<K> potential_jet_lanes(const Harmonics& field, __m256d x, __m256d y, __m256d z) {
  using Lanes = JetLanes<K>;
  count_four_point_evaluation(K);

  const Lanes X = Lanes::variable(0, x);
  const Lanes Y = Lanes::variable(1, y);
  const Lanes Z = Lanes::variable(2, z);

  const Lanes R2 = (jet_multiply_lanes(X, X) + jet_multiply_lanes(Y, Y)) + jet_multiply_lanes(Z, Z);
  const Lanes rho = jet_power_lanes(R2, -1.0);
  const Lanes XR = jet_multiply_lanes(X, rho);
  const Lanes YR = jet_multiply_lanes(Y, rho);
  const Lanes ZR = jet_multiply_lanes(Z, rho);
  const Lanes V00 = jet_power_lanes(rho, 0.5);

  PointLanesRecursion<K> recursion(XR, YR, ZR, rho, V00);
  run_potential_recursion(field, recursion);
  return recursion.potential();
}

}  // namespace velmaris
