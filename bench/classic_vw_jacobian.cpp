#include "classic_vw_jacobian.hpp"
#include "vw_recursion_factors.hpp"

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
    : degree_(degree), order_(order), stride_(degree + 3), C_(C), S_(S) {
  const std::size_t cells = static_cast<std::size_t>(stride_) * stride_;
  sectoral_.assign(stride_, 0.0);
  vertical_a_.assign(cells, 0.0);
  vertical_b_.assign(cells, 0.0);
  for (auto& f : factor_) f.assign(cells, 0.0);
  V_.assign(cells, 0.0);
  W_.assign(cells, 0.0);

  for (int m = 1; m <= order_ + 2; ++m) sectoral_[m] = sectoral_factor(m);
  for (int m = 0; m <= order_ + 2; ++m) {
    for (int n = m + 1; n <= degree_ + 2; ++n) {
      vertical_a_[n + m * stride_] = vertical_a(n, m);
      vertical_b_[n + m * stride_] = vertical_b(n, m);
    }
  }
  for (int m = 0; m <= order_; ++m) {
    for (int n = m; n <= degree_; ++n) {
      const long double d1 = n - m + 1, d2 = n - m + 2, d3 = n - m + 3, d4 = n - m + 4;
      const int at = n + m * stride_;
      factor_[raise][at] = target_factor(n, m, -1.0L, n + 1, m + 1);
      factor_[lower][at] = target_factor(n, m, d1 * d2, n + 1, m - 1);
      factor_[up][at] = target_factor(n, m, -d1, n + 1, m);
      factor_[raise2][at] = target_factor(n, m, 1.0L, n + 2, m + 2);
      factor_[lower2][at] = target_factor(n, m, d1 * d2 * d3 * d4, n + 2, m - 2);
      factor_[raise_lower][at] = target_factor(n, m, -d1 * d2, n + 2, m);
      factor_[up_raise][at] = target_factor(n, m, d1, n + 2, m + 1);
      factor_[up_lower][at] = target_factor(n, m, -d1 * d2 * d3, n + 2, m - 1);
    }
  }
}

void ClassicVWJacobianField::acceleration_with_jacobian(const double* position,
                                                        double* acceleration,
                                                        double* jacobian) {
  const double x = position[0], y = position[1], z = position[2];
  const double rho = 1.0 / (x * x + y * y + z * z);
  const double xr = x * rho, yr = y * rho, zr = z * rho;
  const int top = degree_ + 2;
  const int s = stride_;
  double* V = V_.data();
  double* W = W_.data();

  // Normalised solid harmonics for m <= order + 2, n <= degree + 2.
  V[0] = std::sqrt(rho);
  W[0] = 0.0;
  for (int m = 0; m <= order_ + 2; ++m) {
    double* Vm = V + m * s;
    double* Wm = W + m * s;
    if (m > 0) {
      const double f = sectoral_[m];
      const double* Vd = V + (m - 1) * s;
      const double* Wd = W + (m - 1) * s;
      Vm[m] = f * (xr * Vd[m - 1] - yr * Wd[m - 1]);
      Wm[m] = f * (xr * Wd[m - 1] + yr * Vd[m - 1]);
    }
    if (m + 1 <= top) {
      const double a = vertical_a_[m + 1 + m * s];
      Vm[m + 1] = a * zr * Vm[m];
      Wm[m + 1] = a * zr * Wm[m];
    }
    for (int n = m + 2; n <= top; ++n) {
      const double a = vertical_a_[n + m * s];
      const double b = vertical_b_[n + m * s];
      Vm[n] = a * zr * Vm[n - 1] - b * rho * Vm[n - 2];
      Wm[n] = a * zr * Wm[n - 1] - b * rho * Wm[n - 2];
    }
  }

  // Complex sums, one per operator: sum of (C - iS) f Phi(target).
  double re[count] = {}, im[count] = {};
  const double* C = C_.data();
  const double* S = S_.data();
  const Eigen::Index cs = C_.rows();
  for (int m = 0; m <= order_; ++m) {
    // Target columns m - 2 .. m + 2; a negative order reads column |m'|
    // conjugated.
    const double* Vt[5];
    const double* Wt[5];
    for (int d = -2; d <= 2; ++d) {
      Vt[d + 2] = V + std::abs(m + d) * s;
      Wt[d + 2] = W + std::abs(m + d) * s;
    }
    const double conj_lower = m >= 1 ? 1.0 : -1.0;   // target m - 1
    const double conj_lower2 = m >= 2 ? 1.0 : -1.0;  // target m - 2
    const auto add = [&](int op, double f, double c, double sn, double v, double w,
                         double conj) {
      // (c - i sn) f (v + i conj w)
      const double cf = c * f, sf = sn * f;
      re[op] += cf * v + conj * (sf * w);
      im[op] += conj * (cf * w) - sf * v;
    };
    // S(n, 0) multiplies W(n, 0) = 0 and takes no part.
    const double* Sm = m == 0 ? nullptr : S + m * cs;
    for (int n = m < 2 ? 2 : m; n <= degree_; ++n) {
      const double c = C[n + m * cs];
      const double sn = Sm ? Sm[n] : 0.0;
      const int at = n + m * s;
      add(raise, factor_[raise][at], c, sn, Vt[3][n + 1], Wt[3][n + 1], 1.0);
      add(lower, factor_[lower][at], c, sn, Vt[1][n + 1], Wt[1][n + 1], conj_lower);
      add(up, factor_[up][at], c, sn, Vt[2][n + 1], Wt[2][n + 1], 1.0);
      add(raise2, factor_[raise2][at], c, sn, Vt[4][n + 2], Wt[4][n + 2], 1.0);
      add(lower2, factor_[lower2][at], c, sn, Vt[0][n + 2], Wt[0][n + 2], conj_lower2);
      add(raise_lower, factor_[raise_lower][at], c, sn, Vt[2][n + 2], Wt[2][n + 2], 1.0);
      add(up_raise, factor_[up_raise][at], c, sn, Vt[3][n + 2], Wt[3][n + 2], 1.0);
      add(up_lower, factor_[up_lower][at], c, sn, Vt[1][n + 2], Wt[1][n + 2], conj_lower);
    }
  }

  acceleration[0] = 0.5 * (re[raise] + re[lower]);
  acceleration[1] = 0.5 * (im[raise] - im[lower]);
  acceleration[2] = re[up];
  const double xx_yy = 0.25 * (re[raise2] + re[lower2]);
  const double half_laplacian_xy = 0.5 * re[raise_lower];
  const double Jxx = xx_yy + half_laplacian_xy;
  const double Jyy = half_laplacian_xy - xx_yy;
  const double Jzz = -re[raise_lower];
  const double Jxy = 0.25 * (im[raise2] - im[lower2]);
  const double Jxz = 0.5 * (re[up_raise] + re[up_lower]);
  const double Jyz = 0.5 * (im[up_raise] - im[up_lower]);
  const double J[9] = {Jxx, Jxy, Jxz, Jxy, Jyy, Jyz, Jxz, Jyz, Jzz};
  for (int k = 0; k < 9; ++k) jacobian[k] = J[k];
}

}  // namespace velmaris_bench
