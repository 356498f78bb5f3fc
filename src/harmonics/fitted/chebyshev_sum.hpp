#pragma once
// One cell's tensor Chebyshev sum as a Taylor jet in the position increments.
// The sum is first expanded in the local increments dt = t - t0: each
// T_n(t0 + dt) as a Taylor polynomial of order K in its one variable (the
// three-term recurrence T_{n+1} = 2 t T_n - T_{n-1} in that arithmetic), the
// coefficients contracted one axis at a time, innermost the contiguous one.
// That local jet is then composed with the jets of dt in the position. The
// contraction costs (p + 1)^3 (K + 1) multiply-adds rather than the
// (p + 1)^3 jet_size(K) of a sum over position jets; its K + 1 Taylor
// orders share one 256-bit register (the baseline's, so every processor
// runs the same instructions and gets the same bits).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fitted/fitted_cells.hpp"
#include "jets/taylor_jet.hpp"
#include "registers/kernel_namespace.hpp"
#include "registers/lane_arrays.hpp"
#include "registers/registers_avx2.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// T_0 .. T_p at t0 + dt, each truncated after dt^K: T[n].lane[i] multiplies
// dt^i. Four lanes whatever K (at most 3), those above K zero, so that one
// 256-bit register holds a polynomial.
template <int K>
struct ChebyshevSeries {
  static_assert(K >= 0 && K < 4, "a Chebyshev jet fits one four-lane register");
  LaneArray<4> T[max_fit_degree + 1];
};

template <int K>
void chebyshev_series(double t0, std::int32_t p, ChebyshevSeries<K>& out) {
  for (std::int32_t n = 0; n <= std::max(p, 1); ++n)
    for (int i = 0; i < 4; ++i) out.T[n].lane[i] = 0.0;
  out.T[0].lane[0] = 1.0;
  if (p < 1) return;
  out.T[1].lane[0] = t0;
  if (K >= 1) out.T[1].lane[1] = 1.0;
  for (std::int32_t n = 1; n < p; ++n) {
    double* next = out.T[n + 1].lane;
    const double* T = out.T[n].lane;
    const double* previous = out.T[n - 1].lane;
    next[0] = 2.0 * t0 * T[0] - previous[0];
    for (int i = 1; i <= K; ++i) next[i] = 2.0 * (t0 * T[i] + T[i - 1]) - previous[i];
  }
}

namespace chebyshev_detail {

using Register = __m256d;
using Lanes = RegisterTraits<Register>;

// sum over c of row[c] T_c(t_s), as a polynomial in dt_s in the lanes, for
// one row.
inline Register contract_row(const double* row, std::int32_t n, const LaneArray<4>* s) {
  Register sum = Lanes::zero();
  for (std::int32_t c = 0; c < n; ++c)
    sum = Lanes::fmadd(Lanes::set1(row[c]), Lanes::load(s[c]), sum);
  return sum;
}

}  // namespace chebyshev_detail

// sum over a, b, c of coefficients[a][b][c] T_a(t_xi) T_b(t_eta) T_c(t_s) as
// a jet in (dt_xi, dt_eta, dt_s). Each sum runs over its index in ascending
// order, one fused multiply-add per term, in every lane alike: the rows in
// flight and the lanes only place sums that stay apart side by side.
template <int K>
TaylorJet<K> local_taylor_sum(const double* coefficients, std::int32_t p,
                              const ChebyshevSeries<K>& xi, const ChebyshevSeries<K>& eta,
                              const ChebyshevSeries<K>& s) {
  using namespace chebyshev_detail;
  const std::int32_t n = p + 1;
  TaylorJet<K> total = TaylorJet<K>::zero();
  for (std::int32_t a = 0; a < n; ++a) {
    // along_eta[j] lane l: the coefficient of dt_eta^j dt_s^l (j + l <= K read).
    Register along_eta[K + 1];
    for (int j = 0; j <= K; ++j) along_eta[j] = Lanes::zero();
    const double* plane = coefficients + static_cast<std::int64_t>(a) * n * n;
    const auto add_row = [&along_eta, &eta](std::int32_t b, Register along_s) {
      for (int j = 0; j <= K; ++j)
        along_eta[j] = Lanes::fmadd(Lanes::set1(eta.T[b].lane[j]), along_s, along_eta[j]);
    };
    std::int32_t b = 0;
    for (; b + 4 <= n; b += 4) {
      // Four rows side by side: each row's sum over c is its own chain of
      // fused multiply-adds, so four in flight hide the latency of one; a
      // row's K + 1 Taylor orders share one register. The sums are named one
      // by one so that they stay in registers.
      const double* r0 = plane + static_cast<std::int64_t>(b) * n;
      const double *r1 = r0 + n, *r2 = r1 + n, *r3 = r2 + n;
      Register s0 = Lanes::zero(), s1 = Lanes::zero(), s2 = Lanes::zero(), s3 = Lanes::zero();
      for (std::int32_t c = 0; c < n; ++c) {
        const Register t = Lanes::load(s.T[c]);
        s0 = Lanes::fmadd(Lanes::set1(r0[c]), t, s0);
        s1 = Lanes::fmadd(Lanes::set1(r1[c]), t, s1);
        s2 = Lanes::fmadd(Lanes::set1(r2[c]), t, s2);
        s3 = Lanes::fmadd(Lanes::set1(r3[c]), t, s3);
      }
      add_row(b, s0);
      add_row(b + 1, s1);
      add_row(b + 2, s2);
      add_row(b + 3, s3);
    }
    for (; b < n; ++b) add_row(b, contract_row(plane + static_cast<std::int64_t>(b) * n, n, s.T));
    LaneArray<4> eta_s[K + 1];
    for (int j = 0; j <= K; ++j) Lanes::store(eta_s[j], along_eta[j]);
    for (int m = 0; m < TaylorJet<K>::size; ++m) {
      const Exponents& e = monomial_exponents[m];
      total.c[m] = std::fma(xi.T[a].lane[e.x], eta_s[e.y].lane[e.z], total.c[m]);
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
