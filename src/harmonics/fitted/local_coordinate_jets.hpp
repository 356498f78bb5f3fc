#pragma once
// A point's local coordinates in its cell, t = (t_xi, t_eta, t_s), as Taylor
// jets in the position increments: xi = u / a and eta = v / a on the point's
// face, s = 1 / |x|, each mapped affinely onto [-1, 1]. Each jet's value is
// the coordinate computed as the cell search computes it, so that the value
// and the cell agree to the bit; the higher coefficients come from the jet
// arithmetic (taylor_jet.hpp).

#include <cmath>

#include "fitted/cell_location.hpp"
#include "fitted/cube_face.hpp"
#include "fitted/fitted_cells.hpp"
#include "jets/taylor_jet.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// a^p by the binomial series of (1 + h)^p, h = a / a0 - 1, scaled by the
// caller's value of a0^p.
template <int K>
TaylorJet<K> jet_power_with_value(const TaylorJet<K>& a, double p, double value) {
  constexpr int N = TaylorJet<K>::size;
  const double q = 1.0 / a.c[0];
  TaylorJet<K> h = TaylorJet<K>::zero();
  for (int i = 1; i < N; ++i) h.c[i] = a.c[i] * q;
  const BinomialFactors binomial(p);
  TaylorJet<K> power = TaylorJet<K>::constant(1.0);
  TaylorJet<K> sum = power;
  for (int k = 1; k <= K; ++k) {
    power = jet_multiply(power, h);
    for (int i = 0; i < N; ++i) sum.c[i] += binomial.c[k - 1] * power.c[i];
  }
  TaylorJet<K> r = value * sum;
  r.c[0] = value;
  return r;
}

// One signed position component as a jet: value sign * x_axis, derivative sign.
template <int K>
TaylorJet<K> component_jet(const double* position, const SignedAxis& axis) {
  TaylorJet<K> jet = TaylorJet<K>::zero();
  jet.c[0] = axis.sign * position[axis.axis];
  jet.c[1 + axis.axis] = axis.sign;
  return jet;
}

// The jets of xi, eta and s at a point.
template <int K>
struct ShellCoordinates {
  TaylorJet<K> xi, eta, s;
};

template <int K>
ShellCoordinates<K> shell_coordinates(const double* position, std::int32_t face, double s) {
  const FaceAxes& axes = face_axes[face];
  const TaylorJet<K> a = component_jet<K>(position, axes.a);
  const TaylorJet<K> u = component_jet<K>(position, axes.u);
  const TaylorJet<K> v = component_jet<K>(position, axes.v);
  const TaylorJet<K> inverse_a = jet_power_with_value(a, -1.0, 1.0 / a.c[0]);
  ShellCoordinates<K> out;
  out.xi = jet_multiply(u, inverse_a);
  out.xi.c[0] = u.c[0] / a.c[0];
  out.eta = jet_multiply(v, inverse_a);
  out.eta.c[0] = v.c[0] / a.c[0];
  TaylorJet<K> r2 = TaylorJet<K>::zero();
  for (int axis = 0; axis < 3; ++axis) {
    const TaylorJet<K> x = TaylorJet<K>::variable(axis, position[axis]);
    r2 = r2 + jet_multiply(x, x);
  }
  out.s = jet_power_with_value(r2, -0.5, s);
  return out;
}

// t = scale * q with the value given.
template <int K>
TaylorJet<K> rescaled(const TaylorJet<K>& q, double scale, double value) {
  TaylorJet<K> t = scale * q;
  t.c[0] = value;
  return t;
}

// The local coordinates of a point in its cell.
template <int K>
struct LocalCoordinates {
  TaylorJet<K> t[3];  // t_xi, t_eta, t_s
};

template <int K>
LocalCoordinates<K> local_coordinates(const ShellCoordinates<K>& q, const CellLocation& cell) {
  const double k = static_cast<double>(cell.k);
  return {{rescaled(q.xi, k, local_in_face(q.xi.c[0], cell.k, cell.i)),
           rescaled(q.eta, k, local_in_face(q.eta.c[0], cell.k, cell.j)),
           rescaled(q.s, 2.0 / (cell.s_high - cell.s_low),
                    local_in_layer(q.s.c[0], cell.s_low, cell.s_high))}};
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
