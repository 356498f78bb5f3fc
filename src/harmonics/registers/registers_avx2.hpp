#pragma once
// The AVX2 registers as lane types of the jets (register_traits.hpp): the
// 256-bit register of four points with its lane array, and the 128-bit register
// of one point's V and W (vw_quantities.hpp). AVX2 and FMA are the baseline
// of every translation unit.

#include <immintrin.h>

#include <cmath>

#include "registers/kernel_namespace.hpp"
#include "registers/lane_arrays.hpp"
#include "registers/register_traits.hpp"
#include "registers/vw_quantities.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <>
struct RegisterTraits<__m256d> {
  using Array = LaneArray<4>;
  static constexpr int width = Array::width;
  static __m256d load(const Array& array) { return _mm256_loadu_pd(array.lane); }
  static void store(Array& array, __m256d value) { _mm256_storeu_pd(array.lane, value); }
  static __m256d set1(double v) { return _mm256_set1_pd(v); }
  static __m256d from_lanes(double l0, double l1, double l2, double l3) {
    return _mm256_setr_pd(l0, l1, l2, l3);
  }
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

// One point's V in lane 0 and its W in lane 1.
template <>
struct RegisterTraits<__m128d> {
  static constexpr int width = 2;
  static __m128d set1(double v) { return _mm_set1_pd(v); }
  static __m128d zero() { return _mm_setzero_pd(); }
  static __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
  static __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
  static __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
  static __m128d fmadd(__m128d a, __m128d b, __m128d c) { return _mm_fmadd_pd(a, b, c); }
};

template <>
struct VW<__m128d> {
  using Q = __m128d;
  using Factor = __m128d;  // the point's factor in both lanes
  using Sum = double;
  static Factor factor(double point) { return _mm_set1_pd(point); }
  static Q v_only(double v) { return _mm_set_sd(v); }
  static Q swap_v_and_w(Q q) { return _mm_permute_pd(q, 0b01); }
  static Q subtract_add(Q x, Q y) { return _mm_addsub_pd(x, y); }
  static Q coefficients(double C, double S) { return _mm_setr_pd(C, S); }
  static Sum v_part(Q q) { return _mm_cvtsd_f64(q); }
  static Sum w_part(Q q) { return _mm_cvtsd_f64(_mm_unpackhi_pd(q, q)); }
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
