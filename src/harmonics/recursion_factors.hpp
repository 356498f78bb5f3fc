#pragma once
// The factors of the sectoral and vertical recursion steps, computed afresh
// from the integers n and m in every evaluation. The vertical factors of four
// consecutive degrees come out of one vector pass: vdivpd and vsqrtpd round
// each lane correctly, exactly as the scalar operations would, so the factors
// are the scalar formulas' values to the bit, without four times the divider
// latency and without the errno branch of std::sqrt.

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// sqrt(3) for m = 1, sqrt((2m + 1) / (2m)) for m >= 2.
inline double sectoral_factor(std::int32_t m) {
  const double md = m;
  return m == 1 ? 1.7320508075688772 : std::sqrt((2.0 * md + 1.0) / (2.0 * md));
}

// Vertical factors of the degrees first, ..., first + 3 of order m:
//   a = sqrt((4n^2 - 1) / (n^2 - m^2)),
//   b = sqrt((2n + 1)((n - 1)^2 - m^2) / ((2n - 3)(n^2 - m^2))), b = 0 for n = m + 1.
// Lanes past the last degree of a column hold values nobody reads.
struct VerticalFactors {
  alignas(32) double a[4];
  alignas(32) double b[4];

  VerticalFactors(std::int32_t first, std::int32_t m) {
    const __m256d n = _mm256_cvtepi32_pd(
        _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3)));
    const __m256d md = _mm256_set1_pd(m);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d n2_minus_m2 = _mm256_sub_pd(_mm256_mul_pd(n, n), _mm256_mul_pd(md, md));

    const __m256d a_ratio = _mm256_div_pd(
        _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(4.0), n), n), one),
        n2_minus_m2);
    _mm256_store_pd(a, _mm256_sqrt_pd(a_ratio));

    const __m256d n_less_1 = _mm256_sub_pd(n, one);
    const __m256d b_numerator =
        _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(two, n), one),
                      _mm256_sub_pd(_mm256_mul_pd(n_less_1, n_less_1), _mm256_mul_pd(md, md)));
    const __m256d b_denominator = _mm256_mul_pd(
        _mm256_sub_pd(_mm256_mul_pd(two, n), _mm256_set1_pd(3.0)), n2_minus_m2);
    const __m256d b_all = _mm256_sqrt_pd(_mm256_div_pd(b_numerator, b_denominator));
    // The first step of a column has no V(n - 2, m) to weigh.
    const __m256d first_of_column = _mm256_cmp_pd(n, _mm256_add_pd(md, one), _CMP_EQ_OQ);
    _mm256_store_pd(b, _mm256_andnot_pd(first_of_column, b_all));
  }
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
