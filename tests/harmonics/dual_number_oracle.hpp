#pragma once
// An independent evaluation of the potential and its derivatives up to third
// order: closed-form solid harmonics in long double, differentiated exactly by
// nested dual numbers. Shares no code and no algorithm with the jet recursion.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "evaluation/harmonics.hpp"

namespace velmaris_test {

// a + b e with e^2 = 0; nesting three of them gives third derivatives.
template <class T>
struct Dual {
  T v;
  T d;
};

template <class T>
struct Lift {
  static T from(long double s) { return T(s); }
};
template <class T>
struct Lift<Dual<T>> {
  static Dual<T> from(long double s) { return {Lift<T>::from(s), Lift<T>::from(0.0L)}; }
};
template <class T>
T lift(long double s) {
  return Lift<T>::from(s);
}

template <class T>
Dual<T> operator+(const Dual<T>& a, const Dual<T>& b) {
  return {a.v + b.v, a.d + b.d};
}
template <class T>
Dual<T> operator-(const Dual<T>& a, const Dual<T>& b) {
  return {a.v - b.v, a.d - b.d};
}
template <class T>
Dual<T> operator*(const Dual<T>& a, const Dual<T>& b) {
  return {a.v * b.v, a.d * b.v + a.v * b.d};
}
template <class T>
Dual<T> operator/(const Dual<T>& a, const Dual<T>& b) {
  return {a.v / b.v, (a.d * b.v - a.v * b.d) / (b.v * b.v)};
}
template <class T>
Dual<T> sqrt(const Dual<T>& a) {
  using std::sqrt;
  const T s = sqrt(a.v);
  return {s, a.d / (lift<T>(2.0L) * s)};
}

using Dual3 = Dual<Dual<Dual<long double>>>;

// Value, gradient, Hessian and third derivatives, in long double.
struct Derivatives {
  long double value = 0;
  std::array<long double, 3> gradient{};
  std::array<std::array<long double, 3>, 3> hessian{};
  std::array<std::array<std::array<long double, 3>, 3>, 3> third{};

  long double gradient_scale() const {
    long double s = 0;
    for (auto g : gradient) s = std::max(s, std::fabs(g));
    return s;
  }
  long double hessian_scale() const {
    long double s = 0;
    for (auto& row : hessian)
      for (auto h : row) s = std::max(s, std::fabs(h));
    return s;
  }
  long double third_scale() const {
    long double s = 0;
    for (auto& a : third)
      for (auto& b : a)
        for (auto t : b) s = std::max(s, std::fabs(t));
    return s;
  }
};

// Differentiates f(x, y, z), written once for Dual3, along every triple of axes.
inline Derivatives differentiate(const std::function<Dual3(Dual3, Dual3, Dual3)>& f,
                                 long double x, long double y, long double z) {
  using D1 = Dual<long double>;
  using D2 = Dual<D1>;
  const long double p[3] = {x, y, z};
  Derivatives out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) {
        Dual3 v[3];
        for (int k = 0; k < 3; ++k) {
          // p_k + e1 [k == i] + e2 [k == j] + e3 [k == l]
          v[k] = Dual3{D2{D1{p[k], k == i ? 1.0L : 0.0L}, D1{k == j ? 1.0L : 0.0L, 0.0L}},
                       D2{D1{k == l ? 1.0L : 0.0L, 0.0L}, D1{0.0L, 0.0L}}};
        }
        const Dual3 r = f(v[0], v[1], v[2]);
        out.value = r.v.v.v;
        out.gradient[i] = r.v.v.d;
        out.hessian[i][j] = r.v.d.d;
        out.third[i][j][l] = r.d.d.d;
      }
  return out;
}

inline long double factorial(int n) {
  long double f = 1;
  for (int k = 2; k <= n; ++k) f *= k;
  return f;
}

// U = sum over the field's terms of Nnm P_n^(m)(z/r) / r^(n+m+1) times
// (C Re + S Im)((x + i y)^m), with Nnm = sqrt((2 - [m = 0])(2n + 1)(n - m)!/(n + m)!)
// and P_n^(m) the m-th derivative of the Legendre polynomial, taken from
// Rodrigues' explicit sum. This is the fully normalised exterior solid harmonic
// without the Condon-Shortley phase.
template <class T>
T solid_harmonic_potential(const velmaris::Harmonics& field, T x, T y, T z) {
  const T r = sqrt(x * x + y * y + z * z);
  const T inv_r = lift<T>(1.0L) / r;
  const T t = z * inv_r;
  T sum = lift<T>(0.0L);
  T re = lift<T>(1.0L);
  T im = lift<T>(0.0L);
  for (int m = 0; m <= field.order; ++m) {
    if (m > 0) {
      const T next_re = re * x - im * y;
      const T next_im = re * y + im * x;
      re = next_re;
      im = next_im;
    }
    for (int n = std::max(m, 2); n <= field.degree; ++n) {
      // Coefficient of t^(n - 2k - m) in P_n^(m):
      // (-1)^k (2n - 2k)! / (2^n k! (n - k)! (n - 2k - m)!).
      T poly = lift<T>(0.0L);
      for (int k = 0; n - 2 * k - m >= 0; ++k) {
        const int power = n - 2 * k - m;
        long double a = factorial(2 * n - 2 * k) /
                        (std::ldexp(1.0L, n) * factorial(k) * factorial(n - k) * factorial(power));
        if (k % 2 == 1) a = -a;
        T term = lift<T>(a);
        for (int q = 0; q < power; ++q) term = term * t;
        poly = poly + term;
      }
      const long double norm =
          std::sqrt((m == 0 ? 1.0L : 2.0L) * (2 * n + 1) * factorial(n - m) / factorial(n + m));
      T radial = lift<T>(1.0L);
      for (int q = 0; q < n + m + 1; ++q) radial = radial * inv_r;
      const T angular = lift<T>(field.C(n, m)) * re + lift<T>(field.S(n, m)) * im;
      sum = sum + lift<T>(norm) * poly * radial * angular;
    }
  }
  return sum;
}

inline Derivatives dual_number_derivatives(const velmaris::Harmonics& field, double x, double y,
                                      double z) {
  return differentiate(
      [&field](Dual3 a, Dual3 b, Dual3 c) { return solid_harmonic_potential(field, a, b, c); }, x,
      y, z);
}

}  // namespace velmaris_test
