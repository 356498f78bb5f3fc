#pragma once
// The jets every run of the recursion starts from, for any lane type: the
// seeded coordinates X, Y, Z, r^2, rho = 1/r^2, the scaled coordinates
// X rho, Y rho, Z rho, and V(0, 0) = 1/r (W(0, 0) = 0).

#include "jets/taylor_jet.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int K, class T>
struct PotentialSeed {
  using Jet = TaylorJet<K, T>;
  Jet XR, YR, ZR, rho, V00;

  // after_radius(r^2) runs once r^2 = (x^2 + y^2) + z^2 is known and before
  // anything divides by it: where a one-point evaluation tests the radius.
  template <class AfterRadius>
  PotentialSeed(T x, T y, T z, AfterRadius&& after_radius) {
    const Jet X = Jet::variable(0, x);
    const Jet Y = Jet::variable(1, y);
    const Jet Z = Jet::variable(2, z);
    const Jet R2 = (jet_multiply(X, X) + jet_multiply(Y, Y)) + jet_multiply(Z, Z);
    after_radius(R2[0]);
    rho = jet_power(R2, -1.0);
    XR = jet_multiply(X, rho);
    YR = jet_multiply(Y, rho);
    ZR = jet_multiply(Z, rho);
    V00 = jet_power(rho, 0.5);
  }
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
