#include "classic_vw_baseline.hpp"
#include "vw_recursion_factors.hpp"

#include <cmath>

namespace velmaris_bench {
namespace {

// Fully normalised factors. The gradient factors are the unnormalised ones of
// Montenbruck & Gill times N(n, m) / N(n+1, m'), N(n, m) being
// sqrt((2 - delta_m0)(2n + 1)(n - m)! / (n + m)!), the 1/2 of the m > 0
// formulas folded in.

double degree_ratio(int n) { return (2.0 * n + 1.0) / (2.0 * n + 3.0); }

double raise_factor(int n, int m) {
  if (m == 0) return std::sqrt(degree_ratio(n) * (n + 1.0) * (n + 2.0) / 2.0);
  return 0.5 * std::sqrt(degree_ratio(n) * (n + m + 1.0) * (n + m + 2.0));
}

double lower_factor(int n, int m) {
  if (m == 0) return 0.0;
  const double from_zonal = m == 1 ? 2.0 : 1.0;
  return 0.5 * std::sqrt(from_zonal * degree_ratio(n) * (n - m + 2.0) * (n - m + 1.0));
}

double keep_factor(int n, int m) {
  return std::sqrt(degree_ratio(n) * (n + m + 1.0) * (n - m + 1.0));
}

}  // namespace

ClassicVWField::ClassicVWField(const Eigen::MatrixXd& C, const Eigen::MatrixXd& S, int degree,
                               int order)
    : degree_(degree), order_(order), stride_(degree + 2), C_(C), S_(S) {
  const std::size_t cells = static_cast<std::size_t>(stride_) * stride_;
  sectoral_.assign(stride_, 0.0);
  vertical_a_.assign(cells, 0.0);
  vertical_b_.assign(cells, 0.0);
  raise_.assign(cells, 0.0);
  lower_.assign(cells, 0.0);
  keep_.assign(cells, 0.0);
  V_.assign(cells, 0.0);
  W_.assign(cells, 0.0);

  for (int m = 1; m <= order_ + 1; ++m) sectoral_[m] = sectoral_factor(m);
  for (int m = 0; m <= order_ + 1; ++m) {
    for (int n = m + 1; n <= degree_ + 1; ++n) {
      vertical_a_[n + m * stride_] = vertical_a(n, m);
      vertical_b_[n + m * stride_] = vertical_b(n, m);
    }
  }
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
  const double x = position[0], y = position[1], z = position[2];
  const double rho = 1.0 / (x * x + y * y + z * z);
  const double xr = x * rho, yr = y * rho, zr = z * rho;
  const int top = degree_ + 1;  // the gradient of degree n needs degree n + 1
  const int s = stride_;
  double* V = V_.data();
  double* W = W_.data();

  // Solid harmonics V(n, m), W(n, m) for m <= order + 1, n <= degree + 1.
  V[0] = std::sqrt(rho);
  W[0] = 0.0;
  for (int m = 0; m <= order_ + 1; ++m) {
    double* Vm = V + m * s;
    double* Wm = W + m * s;
    if (m > 0) {
      const double f = Tabulated ? sectoral_[m] : sectoral_factor(m);
      const double* Vd = V + (m - 1) * s;
      const double* Wd = W + (m - 1) * s;
      Vm[m] = f * (xr * Vd[m - 1] - yr * Wd[m - 1]);
      Wm[m] = f * (xr * Wd[m - 1] + yr * Vd[m - 1]);
    }
    if (m + 1 <= top) {
      const double a = Tabulated ? vertical_a_[m + 1 + m * s] : vertical_a(m + 1, m);
      Vm[m + 1] = a * zr * Vm[m];
      Wm[m + 1] = a * zr * Wm[m];
    }
    for (int n = m + 2; n <= top; ++n) {
      const double a = Tabulated ? vertical_a_[n + m * s] : vertical_a(n, m);
      const double b = Tabulated ? vertical_b_[n + m * s] : vertical_b(n, m);
      Vm[n] = a * zr * Vm[n - 1] - b * rho * Vm[n - 2];
      Wm[n] = a * zr * Wm[n - 1] - b * rho * Wm[n - 2];
    }
  }

  double ax = 0.0, ay = 0.0, az = 0.0;
  const double* C = C_.data();
  const double* S = S_.data();
  const Eigen::Index cs = C_.rows();

  // Zonal terms: S(n, 0) multiplies W(n, 0) = 0 and takes no part.
  for (int n = 2; n <= degree_; ++n) {
    const double c = C[n];
    const double up = Tabulated ? raise_[n] : raise_factor(n, 0);
    const double keep = Tabulated ? keep_[n] : keep_factor(n, 0);
    ax -= up * c * V[n + 1 + s];
    ay -= up * c * W[n + 1 + s];
    az -= keep * c * V[n + 1];
  }
  for (int m = 1; m <= order_; ++m) {
    const double* Vlo = V + (m - 1) * s;
    const double* Wlo = W + (m - 1) * s;
    const double* Vmid = V + m * s;
    const double* Wmid = W + m * s;
    const double* Vhi = V + (m + 1) * s;
    const double* Whi = W + (m + 1) * s;
    for (int n = m < 2 ? 2 : m; n <= degree_; ++n) {
      const double c = C[n + m * cs];
      const double sn = S[n + m * cs];
      const double up = Tabulated ? raise_[n + m * s] : raise_factor(n, m);
      const double down = Tabulated ? lower_[n + m * s] : lower_factor(n, m);
      const double keep = Tabulated ? keep_[n + m * s] : keep_factor(n, m);
      ax += down * (c * Vlo[n + 1] + sn * Wlo[n + 1]) - up * (c * Vhi[n + 1] + sn * Whi[n + 1]);
      ay += down * (sn * Vlo[n + 1] - c * Wlo[n + 1]) + up * (sn * Vhi[n + 1] - c * Whi[n + 1]);
      az -= keep * (c * Vmid[n + 1] + sn * Wmid[n + 1]);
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
