#pragma once
// The harmonic potential at several points at once, one point per lane of T:
// the recursion of potential_recursion.hpp on jets whose lane l is point l's
// jet. Every recursion factor and coefficient is loaded once for all the
// lanes, and each lane performs exactly the scalar operations, so lane l is
// the one-point potential at point l to the bit.

#include "compiler_hints.hpp"
#include "evaluation_counts.hpp"
#include "field_columns.hpp"
#include "kernel_namespace.hpp"
#include "potential_recursion.hpp"
#include "potential_seed.hpp"
#include "taylor_jet.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int K, class T>
class PointLanesRecursion {
 public:
  using Jet = TaylorJet<K, T>;
  using L = Lane<T>;

  explicit PointLanesRecursion(const PotentialSeed<K, T>& seed)
      : XR_(seed.XR), YR_(seed.YR), ZR_(seed.ZR), rho_(seed.rho), V_(seed.V00),
        W_(Jet::zero()), U_(Jet::zero()) {}

  VELMARIS_FLATTEN void sectoral_step(double f) {
    const T fv = L::set1(f);
    for_each_coefficient_descending<K>([&](auto k) {
      T xv, xw, yv, yw;
      product_coefficient_pair<k>(XR_, V_, W_, xv, xw);
      product_coefficient_pair<k>(YR_, V_, W_, yv, yw);
      V_.c[k] = L::mul(fv, L::sub(xv, yw));
      W_.c[k] = L::mul(fv, L::add(xw, yv));
    });
  }

  void start_column() {
    Vn_[0] = V_;
    Wn_[0] = W_;
    Vn_[1] = Jet::zero();
    Wn_[1] = Jet::zero();
  }

  // The older degree's slot becomes a*(ZR*Vcur) - b*(rho*Vprev), and the same
  // for W.
  template <int Slot>
  VELMARIS_FLATTEN void vertical_step(double a, double b) {
    const T av = L::set1(a);
    const T bv = L::set1(b);
    Jet& V_older = Vn_[1 - Slot];
    Jet& W_older = Wn_[1 - Slot];
    const Jet& V_current = Vn_[Slot];
    const Jet& W_current = Wn_[Slot];
    for_each_coefficient_descending<K>([&](auto k) {
      T zv, zw, rv, rw;
      product_coefficient_pair<k>(ZR_, V_current, W_current, zv, zw);
      product_coefficient_pair<k>(rho_, V_older, W_older, rv, rw);
      V_older.c[k] = L::sub(L::mul(av, zv), L::mul(bv, rv));
      W_older.c[k] = L::sub(L::mul(av, zw), L::mul(bv, rw));
    });
  }

  template <int Slot>
  VELMARIS_FLATTEN void add_terms(double C, double S) {
    const T cv = L::set1(C);
    const T sv = L::set1(S);
    for (int i = 0; i < Jet::size; ++i)
      U_.c[i] = L::add(L::add(U_.c[i], L::mul(cv, Vn_[Slot].c[i])), L::mul(sv, Wn_[Slot].c[i]));
  }

  const Jet& potential() const { return U_; }

 private:
  Jet XR_, YR_, ZR_, rho_;
  Jet V_, W_;      // V(m, m), W(m, m) of the current order
  Jet Vn_[2];      // the column's two degrees, by slot
  Jet Wn_[2];
  Jet U_;
};

// The potential jets at the points (x[l], y[l], z[l]), one per lane. Every
// lane must pass the radius test: the caller tests the radii first.
template <int K, class T>
TaylorJet<K, T> potential_jet_lanes(const FieldColumns& field, T x, T y, T z) {
  count_lane_evaluation(K, Lane<T>::width);
  const PotentialSeed<K, T> seed(x, y, z, [](const T&) {});
  PointLanesRecursion<K, T> recursion(seed);
  run_potential_recursion(field, recursion);
  return recursion.potential();
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
