#pragma once
// The jet product, the jet power and the potential recursion written the
// plain way, step by step as defined, on a product table derived here from
// exponents. The product code may unroll, vectorise or reorganise them, but
// must give the same bits.

#include <cmath>
#include <cstdint>

#include "evaluation/harmonics.hpp"
#include "jets/taylor_jet.hpp"
#include "monomial_table.hpp"

namespace velmaris_test {

using velmaris::TaylorJet;

// Index of the product of monomials i and j, or -1 above total degree 3.
inline int product_index(int i, int j) {
  const Monomial& p = monomials[i];
  const Monomial& q = monomials[j];
  if (p.degree() + q.degree() > 3) return -1;
  return index_of(p.x + q.x, p.y + q.y, p.z + q.z);
}

template <int K>
TaylorJet<K> table_multiply(const TaylorJet<K>& a, const TaylorJet<K>& b) {
  constexpr int N = TaylorJet<K>::size;
  TaylorJet<K> r;
  for (int k = 0; k < N; ++k) r.c[k] = 0.0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const int k = product_index(i, j);
      if (0 <= k && k < N) r.c[k] = std::fma(b.c[j], a.c[i], r.c[k]);
    }
  return r;
}

// Binomial series of (1 + h)^p after h^K, scaled by pow(a0, p).
template <int K>
TaylorJet<K> series_power(const TaylorJet<K>& a, double p) {
  constexpr int N = TaylorJet<K>::size;
  const double a0 = a.c[0];
  const double q = 1.0 / a0;
  TaylorJet<K> h;
  h.c[0] = 0.0;
  for (int i = 1; i < N; ++i) h.c[i] = a.c[i] * q;
  const double c1 = p;
  const double c2 = p * ((p - 1.0) * 0.5);
  const double c3 = c2 * ((p - 2.0) / 3.0);
  const double ck[3] = {c1, c2, c3};
  TaylorJet<K> P, s;
  for (int i = 0; i < N; ++i) P.c[i] = s.c[i] = i == 0 ? 1.0 : 0.0;
  for (int k = 1; k <= K; ++k) {
    P = table_multiply(P, h);
    for (int i = 0; i < N; ++i) s.c[i] = s.c[i] + ck[k - 1] * P.c[i];
  }
  const double scale = std::pow(a0, p);
  TaylorJet<K> r;
  for (int i = 0; i < N; ++i) r.c[i] = scale * s.c[i];
  return r;
}

// The sectoral/vertical recursion on scalar jets, one product at a time.
// Positions must pass the radius test; it is not repeated here.
template <int K>
TaylorJet<K> plain_potential(const velmaris::Harmonics& field, double x, double y, double z) {
  using Jet = TaylorJet<K>;
  constexpr int N = Jet::size;
  const auto mul = [](const Jet& a, const Jet& b) { return table_multiply(a, b); };

  Jet X{}, Y{}, Z{}, zero{};
  X.c[0] = x, X.c[1] = 1.0;
  Y.c[0] = y, Y.c[2] = 1.0;
  Z.c[0] = z, Z.c[3] = 1.0;

  const Jet XX = mul(X, X), YY = mul(Y, Y), ZZ = mul(Z, Z);
  Jet R2;
  for (int i = 0; i < N; ++i) R2.c[i] = (XX.c[i] + YY.c[i]) + ZZ.c[i];
  const Jet rho = series_power(R2, -1.0);
  const Jet XR = mul(X, rho), YR = mul(Y, rho), ZR = mul(Z, rho);
  Jet V = series_power(rho, 0.5), W = zero, U = zero;

  for (int m = 0; m <= field.order; ++m) {
    if (m >= 1) {
      const double f = m == 1 ? 1.7320508075688772 : std::sqrt((2.0 * m + 1.0) / (2.0 * m));
      const Jet xv = mul(XR, V), yw = mul(YR, W), xw = mul(XR, W), yv = mul(YR, V);
      for (int i = 0; i < N; ++i) {
        V.c[i] = f * (xv.c[i] - yw.c[i]);
        W.c[i] = f * (xw.c[i] + yv.c[i]);
      }
    }
    Jet Vprev = zero, Wprev = zero, Vcur = V, Wcur = W;
    for (int n = m; n <= field.degree; ++n) {
      if (n > m) {
        const double nd = n, md = m;
        const double a = std::sqrt((4.0 * nd * nd - 1.0) / (nd * nd - md * md));
        const double b = n == m + 1 ? 0.0
                                    : std::sqrt((2.0 * nd + 1.0) *
                                                ((nd - 1.0) * (nd - 1.0) - md * md) /
                                                ((2.0 * nd - 3.0) * (nd * nd - md * md)));
        const Jet zv = mul(ZR, Vcur), rv = mul(rho, Vprev), zw = mul(ZR, Wcur),
                  rw = mul(rho, Wprev);
        Vprev = Vcur;
        Wprev = Wcur;
        for (int i = 0; i < N; ++i) {
          Vcur.c[i] = a * zv.c[i] - b * rv.c[i];
          Wcur.c[i] = a * zw.c[i] - b * rw.c[i];
        }
      }
      if (n >= 2) {
        const double c = field.C(n, m), s = field.S(n, m);
        for (int i = 0; i < N; ++i) U.c[i] = (U.c[i] + c * Vcur.c[i]) + s * Wcur.c[i];
      }
    }
  }
  return U;
}

}  // namespace velmaris_test
