#include "classic_vw_jacobian.hpp"
#include "vw_solid_harmonics.hpp"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmaris_bench {
namespace {

// a! / b! for a and b a few apart.
long double factorial_ratio(int a, int b) {
  const int low = std::min(a, b);
  long double product = 1.0L;  // (low + 1) (low + 2) ... max(a, b)
  for (int d = 1; d <= std::abs(a - b); ++d) product *= low + d;
  return a >= b ? product : 1.0L / product;
}

// The real factor f with N(n, m) kappa Phi(t, q) = f * normalised Phi(t, |q|),
// conjugated when q < 0. N(n, m)^2 = (2 - delta_m0)(2n + 1)(n - m)!/(n + m)!.
double target_factor(int n, int m, long double kappa, int t, int q) {
  const long double from = (m == 0 ? 1.0L : 2.0L) * (2 * n + 1);
  if (q >= 0) {
    const long double to = (q == 0 ? 1.0L : 2.0L) * (2 * t + 1);
    // N(n, m)^2 / N(t, q)^2
    const long double ratio =
        from / to * factorial_ratio(n - m, t - q) * factorial_ratio(t + q, n + m);
    return static_cast<double>(kappa * std::sqrt(ratio));
  }
  // Phi(t, -k) = (-1)^k (t-k)!/(t+k)! conj Phi(t, k), and N(t, k)^2 carries
  // (t-k)!/(t+k)! once: what is left is the square root of their ratio.
  const int k = -q;
  const long double sign = k % 2 == 0 ? 1.0L : -1.0L;
  const long double ratio =
      from / (2.0L * (2 * t + 1)) * factorial_ratio(n - m, t + k) * factorial_ratio(t - k, n + m);
  return static_cast<double>(sign * kappa * std::sqrt(ratio));
}

}  // namespace

ClassicVWJacobianField::ClassicVWJacobianField(const Eigen::MatrixXd& C,
                                               const Eigen::MatrixXd& S, int degree, int order)
    : degree_(degree),
      order_(order),
      stride_(degree + 3),
      C_(C),
      S_(S),
      tables_(degree + 2, order + 2, degree + 3) {
  const std::size_t cells = static_cast<std::size_t>(stride_) * stride_;
  factors_.assign(cells, TermFactors{});
  VW_.assign(2 * cells, 0.0);
  VW_conjugate_.assign(4 * static_cast<std::size_t>(stride_), 0.0);

  for (int m = 0; m <= order_; ++m) {
    for (int n = m; n <= degree_; ++n) {
      const long double d1 = n - m + 1, d2 = n - m + 2, d3 = n - m + 3, d4 = n - m + 4;
      // The halves and quarters of the read-out folded in; the second lane
      // carries the sign with which the Im part enters its sum.
      const auto pair = [](double f, double im_sign) { return _mm_setr_pd(f, im_sign * f); };
      TermFactors& f = factors_[n + m * stride_];
      f.raise = pair(0.5 * target_factor(n, m, -1.0L, n + 1, m + 1), 1.0);
      f.lower = pair(0.5 * target_factor(n, m, d1 * d2, n + 1, m - 1), -1.0);
      f.up = pair(target_factor(n, m, -d1, n + 1, m), 1.0);
      f.raise2 = pair(0.25 * target_factor(n, m, 1.0L, n + 2, m + 2), 1.0);
      f.lower2 = pair(0.25 * target_factor(n, m, d1 * d2 * d3 * d4, n + 2, m - 2), -1.0);
      f.raise_lower = pair(target_factor(n, m, -d1 * d2, n + 2, m), 1.0);
      f.up_raise = pair(0.5 * target_factor(n, m, d1, n + 2, m + 1), 1.0);
      f.up_lower = pair(0.5 * target_factor(n, m, -d1 * d2 * d3, n + 2, m - 1), -1.0);
    }
  }
}

void ClassicVWJacobianField::acceleration_with_jacobian(const double* position,
                                                        double* acceleration,
                                                        double* jacobian) {
  const int s = stride_;
  double* VW = VW_.data();
  vw_solid_harmonics(tables_, position, degree_ + 2, order_ + 2, s, VW);
  // A negative target order reads column |order| conjugated: columns 1 and 2
  // with W negated, so that every term below has one form.
  double* conjugate = VW_conjugate_.data();
  for (int column = 1; column <= 2; ++column)
    for (int n = column; n <= degree_ + 2; ++n) {
      conjugate[2 * (n + (column - 1) * s)] = VW[2 * (n + column * s)];
      conjugate[2 * (n + (column - 1) * s) + 1] = -VW[2 * (n + column * s) + 1];
    }

  // Sums of (Re, Im) of (C - iS) f Phi(target), two by two as the read-out
  // needs them.
  __m128d acceleration_xy = _mm_setzero_pd();  // (ax, ay)
  __m128d acceleration_z = _mm_setzero_pd();   // (az, unused)
  __m128d xx_yy_and_xy = _mm_setzero_pd();     // ((Jxx - Jyy) / 2, Jxy)
  __m128d laplacian_xy = _mm_setzero_pd();     // (-Jzz, unused)
  __m128d xz_and_yz = _mm_setzero_pd();        // (Jxz, Jyz)
  const double* C = C_.data();
  const double* S = S_.data();
  const Eigen::Index cs = C_.rows();
  for (int m = 0; m <= order_; ++m) {
    // Target columns m - 2 .. m + 2.
    const double* target[5];
    for (int d = -2; d <= 2; ++d) {
      const int q = m + d;
      target[d + 2] = q >= 0 ? VW + 2 * q * s : conjugate + 2 * (-q - 1) * s;
    }
    // S(n, 0) multiplies W(n, 0) = 0 and takes no part.
    const double* Cm = C + m * cs;
    const double* Sm = S + m * cs;
    const TermFactors* f = factors_.data() + m * s;
    for (int n = m < 2 ? 2 : m; n <= degree_; ++n) {
      const __m128d c = _mm_set1_pd(Cm[n]);
      const __m128d sn = _mm_set1_pd(m == 0 ? 0.0 : Sm[n]);
      const auto product = [&](int column, int degree) {
        return complex_term(c, sn, target[column] + 2 * degree);
      };
      const auto add = [](__m128d& sum, __m128d factor, __m128d term) {
        sum = _mm_fmadd_pd(factor, term, sum);
      };
      const TermFactors& t = f[n];
      add(acceleration_xy, t.raise, product(3, n + 1));
      add(acceleration_xy, t.lower, product(1, n + 1));
      add(acceleration_z, t.up, product(2, n + 1));
      add(xx_yy_and_xy, t.raise2, product(4, n + 2));
      add(xx_yy_and_xy, t.lower2, product(0, n + 2));
      add(laplacian_xy, t.raise_lower, product(2, n + 2));
      add(xz_and_yz, t.up_raise, product(3, n + 2));
      add(xz_and_yz, t.up_lower, product(1, n + 2));
    }
  }

  alignas(16) double a_xy[2], a_z[2], b[2], l[2], xz_yz[2];
  _mm_store_pd(a_xy, acceleration_xy);
  _mm_store_pd(a_z, acceleration_z);
  _mm_store_pd(b, xx_yy_and_xy);
  _mm_store_pd(l, laplacian_xy);
  _mm_store_pd(xz_yz, xz_and_yz);
  acceleration[0] = a_xy[0];
  acceleration[1] = a_xy[1];
  acceleration[2] = a_z[0];
  const double half_laplacian_xy = 0.5 * l[0];
  const double Jxx = b[0] + half_laplacian_xy;
  const double Jyy = half_laplacian_xy - b[0];
  const double Jzz = -l[0];
  const double J[9] = {Jxx, b[1], xz_yz[0], b[1], Jyy, xz_yz[1], xz_yz[0], xz_yz[1], Jzz};
  for (int k = 0; k < 9; ++k) jacobian[k] = J[k];
}

}  // namespace velmaris_bench
