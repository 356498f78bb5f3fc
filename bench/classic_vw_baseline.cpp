/*
 * Computes the field's acceleration from one table of interleaved V and W solid harmonics, filled
 * up to degree + 1 and order + 1. Every term then reads the next degree, at columns m - 1, m and m
 * + 1. The gradient factors are either read from tables built once in the constructor or
 * recomputed at every term. The evaluate template picks between the two, so the timed pair differs
 * only in where the factors come from.
 */
#include "classic_vw_baseline.hpp"
#include "vw_solid_harmonics.hpp"

#include <cmath>

namespace velmaris_bench {
namespace {

// Fully normalised factors. The gradient factors are the unnormalised ones of
// Montenbruck & Gill times N(n, m) / N(n+1, m'), N(n, m) being
// sqrt((2 - delta_m0)(2n + 1)(n - m)! / (n + m)!), the 1/2 of the m > 0
// formulas folded in.

double degree_ratio(int n) { return (2.0 * n + 1.0) / (2.0 * n + 3.0); }

// Example n = 2, m = 0: degree_ratio is 5/7, giving sqrt(5/7 * 3 * 4 / 2) = sqrt(30/7), about
// 2.07.
double raise_factor(int n, int m) {
  if (m == 0) return std::sqrt(degree_ratio(n) * (n + 1.0) * (n + 2.0) / 2.0);
  return 0.5 * std::sqrt(degree_ratio(n) * (n + m + 1.0) * (n + m + 2.0));
}

double lower_factor(int n, int m) {
  if (m == 0) return 0.0;
  // Lowering from m = 1 lands on the zonal column, whose normalisation lacks the factor 2 of m >
  // 0. The 2 under the root makes up for it.
  const double from_zonal = m == 1 ? 2.0 : 1.0;
  return 0.5 * std::sqrt(from_zonal * degree_ratio(n) * (n - m + 2.0) * (n - m + 1.0));
}

double keep_factor(int n, int m) {
  return std::sqrt(degree_ratio(n) * (n + m + 1.0) * (n - m + 1.0));
}

}  // namespace

ClassicVWField::ClassicVWField(const Eigen::MatrixXd& C, const Eigen::MatrixXd& S, int degree,
                               int order)
    : degree_(degree), order_(order), stride_(degree + 2),
      C_(C),
      S_(S),
      tables_(degree + 1, order + 1, degree + 2) {
  // Each table is square with side stride_, indexed n + m * stride_.
  const std::size_t cells = static_cast<std::size_t>(stride_) * stride_;
  raise_.assign(cells, 0.0);
  lower_.assign(cells, 0.0);
  keep_.assign(cells, 0.0);
  VW_.assign(2 * cells, 0.0);

  // Only entries with m <= order and n >= m are filled; the rest stay zero and are never read.
  for (int m = 0; m <= order_; ++m) {
    for (int n = m; n <= degree_; ++n) {
      raise_[n + m * stride_] = raise_factor(n, m);
      lower_[n + m * stride_] = lower_factor(n, m);
      keep_[n + m * stride_] = keep_factor(n, m);
    }
  }
}

template <bool Tabulated>
Eigen::Vector3d ClassicVWField::evaluate(const double* position) {
  // Example: degree 20 fills degrees up to 21 and orders up to order + 1.
  const int top = degree_ + 1;  // the gradient of degree n needs degree n + 1
  const int s = stride_;
  double* VW = VW_.data();
  if (Tabulated)
    vw_solid_harmonics(tables_, position, top, order_ + 1, s, VW);
  else
    vw_solid_harmonics(VWFreshFactors{}, position, top, order_ + 1, s, VW);

  // V(n, m) at V[2 (n + m s)], W(n, m) at W[2 (n + m s)].
  const double* V = VW;
  // W sits one double after V, so both pointers step by 2 per entry.
  const double* W = VW + 1;
  double ax = 0.0, ay = 0.0, az = 0.0;
  const double* C = C_.data();
  const double* S = S_.data();
  const Eigen::Index cs = C_.rows();

  // Zonal terms: S(n, 0) multiplies W(n, 0) = 0 and takes no part.
  for (int n = 2; n <= degree_; ++n) {
    // C is column-major with C_.rows() rows, so C[n] is C(n, 0).
    const double c = C[n];
    const double up = Tabulated ? raise_[n] : raise_factor(n, 0);
    const double keep = Tabulated ? keep_[n] : keep_factor(n, 0);
    // 2 * (n + 1 + s) is V(n + 1, 1), and likewise W(n + 1, 1) on the next line.
    ax -= up * c * V[2 * (n + 1 + s)];
    ay -= up * c * W[2 * (n + 1 + s)];
    az -= keep * c * V[2 * (n + 1)];
  }
  for (int m = 1; m <= order_; ++m) {
    const double* Vlo = V + 2 * (m - 1) * s;
    const double* Wlo = W + 2 * (m - 1) * s;
    const double* Vmid = V + 2 * m * s;
    const double* Wmid = W + 2 * m * s;
    const double* Vhi = V + 2 * (m + 1) * s;
    const double* Whi = W + 2 * (m + 1) * s;
    // Degrees start at 2 whatever m is, since degrees 0 and 1 are not summed.
    for (int n = m < 2 ? 2 : m; n <= degree_; ++n) {
      const double c = C[n + m * cs];
      const double sn = S[n + m * cs];
      const double up = Tabulated ? raise_[n + m * s] : raise_factor(n, m);
      const double down = Tabulated ? lower_[n + m * s] : lower_factor(n, m);
      const double keep = Tabulated ? keep_[n + m * s] : keep_factor(n, m);
      const int k = 2 * (n + 1);
      // k = 2 (n + 1) reads degree n + 1 in each column.
      ax += down * (c * Vlo[k] + sn * Wlo[k]) - up * (c * Vhi[k] + sn * Whi[k]);
      ay += down * (sn * Vlo[k] - c * Wlo[k]) + up * (sn * Vhi[k] - c * Whi[k]);
      az -= keep * (c * Vmid[k] + sn * Wmid[k]);
    }
  }
  return {ax, ay, az};
}

Eigen::Vector3d ClassicVWField::acceleration(const double* position) {
  return evaluate<true>(position);
}

Eigen::Vector3d ClassicVWField::acceleration_fresh_factors(const double* position) {
  return evaluate<false>(position);
}

}  // namespace velmaris_bench
