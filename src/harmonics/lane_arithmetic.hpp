#pragma once
// The arithmetic of one jet coefficient, whatever holds it: a double for one
// point, or a vector register whose lanes are independent points. Every jet
// operation is written once over these few operations, and each lane of a
// vector runs exactly the double's sequence of correctly rounded operations
// (vdivpd, vsqrtpd and vfmadd round each lane as the scalar instruction
// does), so every width gives the same bits.
//
// Lane<T> is specialised here for a double and, one header per instruction
// set, for its registers: packet_math_avx2.hpp (__m128d, __m256d) and
// packet_math_avx512.hpp (__m512d). A register type's traits also name the
// packet it loads from and stores to (packets.hpp).

#include <cmath>

#include "kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <class T>
struct Lane;

template <>
struct Lane<double> {
  static constexpr int width = 1;
  static constexpr double set1(double v) { return v; }
  static constexpr double zero() { return 0.0; }
  static double add(double a, double b) { return a + b; }
  static double sub(double a, double b) { return a - b; }
  static double mul(double a, double b) { return a * b; }
  static double div(double a, double b) { return a / b; }
  // a * b + c, rounded once.
  static double fmadd(double a, double b, double c) { return std::fma(a, b, c); }
  static double pow(double a, double p) { return std::pow(a, p); }
};

// b * a + r, rounded once in each lane: a step of a product's chain.
template <class T>
inline T multiply_add(T b, T a, T r) {
  return Lane<T>::fmadd(b, a, r);
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
