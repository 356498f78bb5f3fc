#pragma once
// The arithmetic of one jet coefficient, whatever holds it: a double for one
// point, or a vector register whose lanes are independent points. Every jet
// operation is written once over these few operations, and each lane of a
// vector runs exactly the double's sequence of correctly rounded operations
// (vdivpd, vsqrtpd and vfmadd round each lane as the scalar instruction
// does), so every width gives the same bits.

#include <immintrin.h>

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

template <>
struct Lane<__m256d> {
  static constexpr int width = 4;
  static __m256d set1(double v) { return _mm256_set1_pd(v); }
  static __m256d zero() { return _mm256_setzero_pd(); }
  static __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
  static __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
  static __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
  static __m256d div(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
  static __m256d fmadd(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }
  // The standard library's pow on each lane.
  static __m256d pow(__m256d a, double p) {
    alignas(32) double v[4];
    _mm256_store_pd(v, a);
    return _mm256_setr_pd(std::pow(v[0], p), std::pow(v[1], p), std::pow(v[2], p),
                          std::pow(v[3], p));
  }
  static double get(__m256d a, int l) {
    alignas(32) double v[4];
    _mm256_store_pd(v, a);
    return v[l];
  }
};

// One point's two quantities (vw_quantities.hpp).
template <>
struct Lane<__m128d> {
  static constexpr int width = 2;
  static __m128d set1(double v) { return _mm_set1_pd(v); }
  static __m128d zero() { return _mm_setzero_pd(); }
  static __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
  static __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
  static __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
  static __m128d fmadd(__m128d a, __m128d b, __m128d c) { return _mm_fmadd_pd(a, b, c); }
};

// b * a + r, rounded once in each lane: a step of a product's chain.
template <class T>
inline T multiply_add(T b, T a, T r) {
  return Lane<T>::fmadd(b, a, r);
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
