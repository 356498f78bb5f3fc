#pragma once
// The harmonic potential (without its central term) as a Taylor jet: one pass
// of the sectoral/vertical recursion of the fully normalised solid harmonics
// V(n, m), W(n, m), run on jets so that all derivatives up to order K come out.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "harmonics.hpp"
#include "taylor_jet.hpp"

namespace velmaris {

// r^2 must be positive and finite: one unsigned comparison on its bit pattern
// (zero, negative values, infinities and NaN all wrap or land above it).
inline void check_radius_squared(double r2) {
  std::uint64_t bits;
  std::memcpy(&bits, &r2, sizeof bits);
  if (bits - 1u >= 0x7FEFFFFFFFFFFFFFull) {
    throw std::invalid_argument("Non-finite or zero harmonic radius");
  }
}

template <int K>
TaylorJet<K> potential_jet(const Harmonics& field, double x, double y, double z) {
  using Jet = TaylorJet<K>;
  const Jet X = Jet::variable(0, x);
  const Jet Y = Jet::variable(1, y);
  const Jet Z = Jet::variable(2, z);

  const Jet R2 = (jet_multiply(X, X) + jet_multiply(Y, Y)) + jet_multiply(Z, Z);
  check_radius_squared(R2[0]);

  const Jet rho = jet_power(R2, -1.0);
  const Jet XR = jet_multiply(X, rho);
  const Jet YR = jet_multiply(Y, rho);
  const Jet ZR = jet_multiply(Z, rho);

  Jet V = jet_power(rho, 0.5);  // V(0, 0) = 1/r
  Jet W = Jet::zero();
  Jet U = Jet::zero();

  const double* C = field.C.data();
  const double* S = field.S.data();
  const std::int64_t stride = field.C.rows();

  for (std::int32_t m = 0; m <= field.order; ++m) {
    const double md = m;
    if (m >= 1) {
      const double f = m == 1 ? 1.7320508075688772 : std::sqrt((2.0 * md + 1.0) / (2.0 * md));
      const Jet sectoral_V = f * (jet_multiply(XR, V) - jet_multiply(YR, W));
      const Jet sectoral_W = f * (jet_multiply(XR, W) + jet_multiply(YR, V));
      V = sectoral_V;
      W = sectoral_W;
    }

    Jet Vprev = Jet::zero();
    Jet Wprev = Jet::zero();
    Jet Vcur = V;
    Jet Wcur = W;
    for (std::int32_t n = m; n <= field.degree; ++n) {
      if (n > m) {
        const double nd = n;
        const double a = std::sqrt((4.0 * nd * nd - 1.0) / (nd * nd - md * md));
        const double b =
            n == m + 1 ? 0.0
                       : std::sqrt((2.0 * nd + 1.0) * ((nd - 1.0) * (nd - 1.0) - md * md) /
                                   ((2.0 * nd - 3.0) * (nd * nd - md * md)));
        const Jet Vnext = a * jet_multiply(ZR, Vcur) - b * jet_multiply(rho, Vprev);
        const Jet Wnext = a * jet_multiply(ZR, Wcur) - b * jet_multiply(rho, Wprev);
        Vprev = Vcur;
        Wprev = Wcur;
        Vcur = Vnext;
        Wcur = Wnext;
      }
      if (n >= 2) {
        const double c_nm = C[n + m * stride];
        const double s_nm = S[n + m * stride];
        for (int i = 0; i < Jet::size; ++i) U.c[i] = (U.c[i] + c_nm * Vcur.c[i]) + s_nm * Wcur.c[i];
      }
    }
  }
  return U;
}

}  // namespace velmaris
