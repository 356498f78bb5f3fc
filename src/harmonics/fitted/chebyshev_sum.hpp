#pragma once
// One cell's tensor Chebyshev sum as a Taylor jet in the position increments.
// The sum is first expanded in the local increments dt = t - t0: each
// T_n(t0 + dt) as a Taylor polynomial of order K in its one variable (the
// three-term recurrence T_{n+1} = 2 t T_n - T_{n-1} in that arithmetic), the
// coefficients contracted one axis at a time, innermost the contiguous one.
// That local jet is then composed with the jets of dt in the position. The
// contraction costs (p + 1)^3 (K + 1) multiply-adds rather than the
// (p + 1)^3 jet_size(K) of a sum over position jets.

#include <cmath>
#include <cstdint>

#include "fitted/fitted_cells.hpp"
#include "jets/taylor_jet.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// T_0 .. T_p at t0 + dt, each truncated after dt^K: T[n][i] multiplies dt^i.
template <int K>
struct ChebyshevSeries {
  double T[max_fit_degree + 1][K + 1];
};

template <int K>
void chebyshev_series(double t0, std::int32_t p, ChebyshevSeries<K>& out) {
  for (int i = 0; i <= K; ++i) out.T[0][i] = 0.0;
  out.T[0][0] = 1.0;
  if (p < 1) return;
  for (int i = 0; i <= K; ++i) out.T[1][i] = 0.0;
  out.T[1][0] = t0;
  out.T[1][1] = 1.0;
  for (std::int32_t n = 1; n < p; ++n) {
    out.T[n + 1][0] = 2.0 * t0 * out.T[n][0] - out.T[n - 1][0];
    for (int i = 1; i <= K; ++i)
      out.T[n + 1][i] = 2.0 * (t0 * out.T[n][i] + out.T[n][i - 1]) - out.T[n - 1][i];
  }
}

// sum over a, b, c of coefficients[a][b][c] T_a(t_xi) T_b(t_eta) T_c(t_s) as
// a jet in (dt_xi, dt_eta, dt_s).
template <int K>
TaylorJet<K> local_taylor_sum(const double* coefficients, std::int32_t p,
                              const ChebyshevSeries<K>& xi, const ChebyshevSeries<K>& eta,
                              const ChebyshevSeries<K>& s) {
  const std::int32_t n = p + 1;
  TaylorJet<K> total = TaylorJet<K>::zero();
  for (std::int32_t a = 0; a < n; ++a) {
    double along_eta[K + 1][K + 1] = {};  // [j][l], j + l <= K
    for (std::int32_t b = 0; b < n; ++b) {
      const double* row = coefficients + (static_cast<std::int64_t>(a) * n + b) * n;
      double along_s[K + 1] = {};
      for (std::int32_t c = 0; c < n; ++c)
        for (int l = 0; l <= K; ++l) along_s[l] = std::fma(row[c], s.T[c][l], along_s[l]);
      for (int j = 0; j <= K; ++j)
        for (int l = 0; j + l <= K; ++l)
          along_eta[j][l] = std::fma(eta.T[b][j], along_s[l], along_eta[j][l]);
    }
    for (int m = 0; m < TaylorJet<K>::size; ++m) {
      const Exponents& e = monomial_exponents[m];
      total.c[m] = std::fma(xi.T[a][e.x], along_eta[e.y][e.z], total.c[m]);
    }
  }
  return total;
}

// f(dt(x)) for a jet f in the local increments and the increments' jets in
// the position (constant terms zero): the sum of f's coefficients times the
// products of the increments, each product built from one of lower degree.
template <int K>
TaylorJet<K> compose(const TaylorJet<K>& f, const TaylorJet<K> (&dt)[3]) {
  constexpr int N = TaylorJet<K>::size;
  TaylorJet<K> monomial[N];
  monomial[0] = TaylorJet<K>::constant(1.0);
  TaylorJet<K> result = TaylorJet<K>::constant(f.c[0]);
  for (int m = 1; m < N; ++m) {
    const Exponents& e = monomial_exponents[m];
    const int axis = e.x > 0 ? 0 : e.y > 0 ? 1 : 2;
    Exponents lower = e;
    (axis == 0 ? lower.x : axis == 1 ? lower.y : lower.z) -= 1;
    monomial[m] = jet_multiply(monomial[coefficient_index(lower)], dt[axis]);
    result = result + f.c[m] * monomial[m];
  }
  return result;
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
