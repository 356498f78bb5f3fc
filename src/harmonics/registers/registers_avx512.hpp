#pragma once
// The AVX-512 registers as lane types of the jets (register_traits.hpp): the
// 512-bit register of eight points with its lane array, and the layout of four
// points' V in its lower half and their W in its upper (vw_quantities.hpp).
// Only the translation unit built for AVX-512 includes this, inside its own
// kernel namespace (kernel_namespace.hpp).

#include <immintrin.h>

#include <cmath>

#include "registers/kernel_namespace.hpp"
#include "registers/lane_arrays.hpp"
#include "registers/register_traits.hpp"
#include "registers/registers_avx2.hpp"
#include "registers/vw_quantities.hpp"

#ifndef __AVX512F__
#error "registers_avx512.hpp belongs to the translation unit built for AVX-512"
#endif

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <>
struct RegisterTraits<__m512d> {
  using Array = LaneArray<8>;
  static constexpr int width = Array::width;
  static __m512d load(const Array& array) { return _mm512_load_pd(array.lane); }
  static void store(Array& array, __m512d value) { _mm512_store_pd(array.lane, value); }
  static __m512d set1(double v) { return _mm512_set1_pd(v); }
  static __m512d from_lanes(double l0, double l1, double l2, double l3, double l4, double l5,
                            double l6, double l7) {
    return _mm512_setr_pd(l0, l1, l2, l3, l4, l5, l6, l7);
  }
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

// Four points' V in the lower half, their W in the upper.
template <>
struct VW<__m512d> {
  using Q = __m512d;
  using Factor = __m512d;  // the four points' factors in both halves
  using Sum = __m256d;
  static Factor factor(__m256d points) {
    const __m512d low = _mm512_zextpd256_pd512(points);
    return _mm512_shuffle_f64x2(low, low, 0x44);  // 256-bit halves: low, low
  }
  static Q v_only(__m256d v) { return _mm512_zextpd256_pd512(v); }
  static Q swap_v_and_w(Q q) { return _mm512_shuffle_f64x2(q, q, 0x4E); }
  static Q subtract_add(Q x, Q y) { return _mm512_mask_add_pd(_mm512_sub_pd(x, y), 0xF0, x, y); }
  static Q coefficients(double C, double S) {
    return _mm512_mask_blend_pd(0xF0, _mm512_set1_pd(C), _mm512_set1_pd(S));
  }
  static Sum v_part(Q q) { return _mm512_castpd512_pd256(q); }
  static Sum w_part(Q q) { return _mm512_extractf64x4_pd(q, 1); }
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
