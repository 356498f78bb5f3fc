#pragma once
// Chebyshev polynomials of the first kind of a jet, T_0(t) .. T_p(t), by the
// three-term recurrence T_{n+1} = 2 t T_n - T_{n-1} in jet arithmetic, and the
// tensor sum of one cell's coefficients over three such sets.

#include <cstdint>

#include "fitted/fitted_cells.hpp"
#include "jets/taylor_jet.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int K>
struct ChebyshevJets {
  TaylorJet<K> T[max_fit_degree + 1];
};

template <int K>
void chebyshev_jets(const TaylorJet<K>& t, std::int32_t p, ChebyshevJets<K>& out) {
  out.T[0] = TaylorJet<K>::constant(1.0);
  if (p >= 1) out.T[1] = t;
  for (std::int32_t n = 1; n < p; ++n) {
    out.T[n + 1] = 2.0 * jet_multiply(t, out.T[n]) - out.T[n - 1];
  }
}

// sum over a, b, c of coefficients[a][b][c] T_a(t_xi) T_b(t_eta) T_c(t_s),
// the innermost sum over c first (the coefficients' contiguous axis).
template <int K>
TaylorJet<K> tensor_sum(const double* coefficients, std::int32_t p, const ChebyshevJets<K>& xi,
                        const ChebyshevJets<K>& eta, const ChebyshevJets<K>& s) {
  constexpr int N = TaylorJet<K>::size;
  const std::int32_t n = p + 1;
  TaylorJet<K> total = TaylorJet<K>::zero();
  for (std::int32_t a = 0; a < n; ++a) {
    TaylorJet<K> along_eta = TaylorJet<K>::zero();
    for (std::int32_t b = 0; b < n; ++b) {
      const double* row = coefficients + (static_cast<std::int64_t>(a) * n + b) * n;
      TaylorJet<K> along_s = TaylorJet<K>::zero();
      for (std::int32_t c = 0; c < n; ++c)
        for (int i = 0; i < N; ++i) along_s.c[i] = std::fma(row[c], s.T[c].c[i], along_s.c[i]);
      along_eta = along_eta + jet_multiply(eta.T[b], along_s);
    }
    total = total + jet_multiply(xi.T[a], along_eta);
  }
  return total;
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
