#pragma once
// The harmonic potential (without its central term) at one point as a Taylor
// jet: one pass of the sectoral/vertical recursion of the fully normalised
// solid harmonics V(n, m), W(n, m), run on jets so that all derivatives up to
// order K come out.

#include "column_pair_recursion.hpp"
#include "evaluation_counts.hpp"
#include "harmonics.hpp"
#include "radius_test.hpp"
#include "taylor_jet.hpp"

namespace velmaris {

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

  ColumnPairRecursion<K> recursion(XR, YR, ZR, rho, V00);
  recursion.run(field);
  return recursion.potential();
}

}  // namespace velmaris
