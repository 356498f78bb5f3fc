#pragma once
// The arithmetic of one jet coefficient, whatever holds it: a double for one
// point, or a vector register whose lanes are independent points. Every jet
// operation is written once over these few operations, and each lane of a
// vector runs exactly the double's sequence of correctly rounded operations
// (vdivpd, vsqrtpd and vfmadd round each lane as the scalar instruction
// does), so every width gives the same bits.
//
// RegisterTraits<T> is specialised here for a double and, one header per
// instruction set, for its registers: registers_avx2.hpp (__m128d, __m256d)
// and registers_avx512.hpp (__m512d). A register type's traits also name the
// lane array it loads from and stores to (lane_arrays.hpp), and build a
// register from one double per lane (from_lanes), so that the layers above
// never name an instruction.

#include <cmath>

#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <class T>
struct RegisterTraits;

template <>
struct RegisterTraits<double> {
  static constexpr int width = 1;
  static constexpr double set1(double v) { return v; }
  static constexpr double zero() { return 0.0; }
  static constexpr double from_lanes(double v) { return v; }
  static constexpr double get(double a, int) { return a; }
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
  return RegisterTraits<T>::fmadd(b, a, r);
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
