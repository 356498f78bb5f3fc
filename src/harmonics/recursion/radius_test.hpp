#pragma once
// The one input test of an evaluation: r^2 = (x^2 + y^2) + z^2 must be
// positive and finite (positive subnormals pass).

#include <immintrin.h>

#include <cfloat>
#include <stdexcept>

#include "registers/bit_patterns.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

inline bool radius_squared_valid(double r2) { return positive_finite_bits(r2); }

[[noreturn]] inline void throw_radius_error() {
  throw std::invalid_argument("Non-finite or zero harmonic radius");
}

inline void check_radius_squared(double r2) {
  if (!radius_squared_valid(r2)) throw_radius_error();
}

// The same test on four points, one per lane: r^2 > 0 and r^2 <= DBL_MAX,
// both ordered comparisons, accept exactly the patterns the bit test accepts
// (NaN fails both). r^2 is the constant coefficient of the jet X X + Y Y + Z Z,
// rounded the same way.
inline bool radii_valid(__m256d x, __m256d y, __m256d z) {
  const __m256d r2 =
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z));
  const __m256d valid = _mm256_and_pd(_mm256_cmp_pd(r2, _mm256_setzero_pd(), _CMP_GT_OQ),
                                      _mm256_cmp_pd(r2, _mm256_set1_pd(DBL_MAX), _CMP_LE_OQ));
  return _mm256_movemask_pd(valid) == 0xF;
}

// Whether every lane of a position of lane arrays (x, y, z) passes, four
// lanes at a time in AVX2 registers whatever the lane array's width, so that
// a group evaluation of it cannot fail.
template <class Array>
inline bool radii_valid(const Array* position) {
  for (int l = 0; l < Array::width; l += 4) {
    if (!radii_valid(_mm256_loadu_pd(position[0].lane + l), _mm256_loadu_pd(position[1].lane + l),
                     _mm256_loadu_pd(position[2].lane + l)))
      return false;
  }
  return true;
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
