#pragma once
// The harmonic potential (without its central term) as a Taylor jet: one pass
// of the sectoral/vertical recursion of the fully normalised solid harmonics
// V(n, m), W(n, m), run on jets so that all derivatives up to order K come out.

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "harmonics.hpp"
#include "jet_lanes.hpp"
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

// Each step of the recursion makes four independent jet products: the
// sectoral step XR*V, YR*W, XR*W, YR*V and the vertical step ZR*Vcur,
// rho*Vprev, ZR*Wcur, rho*Wprev. They run as one four-lane product, with the
// jets kept in lanes between steps:
//   sectoral state (V, W, W, V) of order m,
//   column state (Vcur, Vprev, Wcur, Wprev) of degree n.
// Every lane performs exactly the scalar operations of the recursion, so the
// result is the same to the bit.
template <int K>
TaylorJet<K> potential_jet(const Harmonics& field, double x, double y, double z) {
  using Jet = TaylorJet<K>;
  using Lanes = JetLanes<K>;
  constexpr int N = Jet::size;

  const Jet X = Jet::variable(0, x);
  const Jet Y = Jet::variable(1, y);
  const Jet Z = Jet::variable(2, z);

  const Jet R2 = (jet_multiply(X, X) + jet_multiply(Y, Y)) + jet_multiply(Z, Z);
  check_radius_squared(R2[0]);

  const Jet rho = jet_power(R2, -1.0);
  const Jet XR = jet_multiply(X, rho);
  const Jet YR = jet_multiply(Y, rho);
  const Jet ZR = jet_multiply(Z, rho);
  const Jet V00 = jet_power(rho, 0.5);  // V(0, 0) = 1/r; W(0, 0) = 0
  const Jet zero = Jet::zero();

  const Lanes sectoral_left = Lanes::from(XR, YR, XR, YR);
  const Lanes vertical_left = Lanes::from(ZR, rho, ZR, rho);
  Lanes sectoral = Lanes::from(V00, zero, zero, V00);

  // Lane 0 holds U; the other lanes carry values nobody reads.
  __m256d U[N];
  for (auto& u : U) u = _mm256_setzero_pd();

  const double* C = field.C.data();
  const double* S = field.S.data();
  const std::int64_t stride = field.C.rows();

  for (std::int32_t m = 0; m <= field.order; ++m) {
    const double md = m;
    if (m >= 1) {
      const double f = m == 1 ? 1.7320508075688772 : std::sqrt((2.0 * md + 1.0) / (2.0 * md));
      const __m256d fv = _mm256_set1_pd(f);
      const Lanes p = jet_multiply_lanes(sectoral_left, sectoral);
      for (int i = 0; i < N; ++i) {
        const __m256d swapped = _mm256_permute_pd(p.c[i], 0b0101);
        // Lane 0: XR*V - YR*W; lane 2: XR*W + YR*V.
        const __m256d sums = _mm256_blend_pd(_mm256_sub_pd(p.c[i], swapped),
                                             _mm256_add_pd(p.c[i], swapped), 0b0100);
        const __m256d next = _mm256_mul_pd(fv, sums);
        sectoral.c[i] = _mm256_permute4x64_pd(next, 0x28);  // (V, W, W, V)
      }
    }

    Lanes column;  // (V(m, m), 0, W(m, m), 0)
    for (int i = 0; i < N; ++i)
      column.c[i] = _mm256_blend_pd(sectoral.c[i], _mm256_setzero_pd(), 0b1010);

    for (std::int32_t n = m; n <= field.degree; ++n) {
      if (n > m) {
        const double nd = n;
        const double a = std::sqrt((4.0 * nd * nd - 1.0) / (nd * nd - md * md));
        const double b =
            n == m + 1 ? 0.0
                       : std::sqrt((2.0 * nd + 1.0) * ((nd - 1.0) * (nd - 1.0) - md * md) /
                                   ((2.0 * nd - 3.0) * (nd * nd - md * md)));
        const __m256d av = _mm256_set1_pd(a);
        const __m256d bv = _mm256_set1_pd(b);
        const Lanes p = jet_multiply_lanes(vertical_left, column);
        for (int i = 0; i < N; ++i) {
          // Lane 0: a*(ZR*Vcur) - b*(rho*Vprev); lane 2 likewise for W.
          const __m256d next = _mm256_sub_pd(_mm256_mul_pd(av, p.c[i]),
                                             _mm256_permute_pd(_mm256_mul_pd(bv, p.c[i]), 0b0101));
          const __m256d current = _mm256_permute_pd(column.c[i], 0b0000);
          column.c[i] = _mm256_blend_pd(next, current, 0b1010);
        }
      }
      if (n >= 2) {
        const __m256d cs = _mm256_setr_pd(C[n + m * stride], 0.0, S[n + m * stride], 0.0);
        for (int i = 0; i < N; ++i) {
          // Lane 0: (U + C*Vcur) + S*Wcur.
          const __m256d terms = _mm256_mul_pd(cs, column.c[i]);
          U[i] = _mm256_add_pd(_mm256_add_pd(U[i], terms),
                               _mm256_permute2f128_pd(terms, terms, 0x01));
        }
      }
    }
  }

  Jet result;
  for (int i = 0; i < N; ++i) result.c[i] = _mm256_cvtsd_f64(U[i]);
  return result;
}

}  // namespace velmaris
