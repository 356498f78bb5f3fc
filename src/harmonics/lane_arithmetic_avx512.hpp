#pragma once
// Eight lanes of a 512-bit register as a lane type of the jets (see
// lane_arithmetic.hpp). Only the translation unit built for AVX-512 includes
// this, inside its own kernel namespace.

#include <immintrin.h>

#include <cmath>

#include "kernel_namespace.hpp"
#include "lane_arithmetic.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <>
struct Lane<__m512d> {
  static constexpr int width = 8;
  static __m512d set1(double v) { return _mm512_set1_pd(v); }
  static __m512d zero() { return _mm512_setzero_pd(); }
  static __m512d add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
  static __m512d sub(__m512d a, __m512d b) { return _mm512_sub_pd(a, b); }
  static __m512d mul(__m512d a, __m512d b) { return _mm512_mul_pd(a, b); }
  static __m512d div(__m512d a, __m512d b) { return _mm512_div_pd(a, b); }
  static __m512d fmadd(__m512d a, __m512d b, __m512d c) { return _mm512_fmadd_pd(a, b, c); }
  // The standard library's pow on each lane.
  static __m512d pow(__m512d a, double p) {
    alignas(64) double v[8];
    _mm512_store_pd(v, a);
    for (double& x : v) x = std::pow(x, p);
    return _mm512_load_pd(v);
  }
  static double get(__m512d a, int l) {
    alignas(64) double v[8];
    _mm512_store_pd(v, a);
    return v[l];
  }
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
