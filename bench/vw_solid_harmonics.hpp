#pragma once
// The solid harmonics V(n, m), W(n, m) of one point for the analytic
// baselines, up to degree `top_degree` and order `top_order`.
//
// Within a column every vertical step waits for the one before (a product
// and a difference), so a column run alone leaves the processor mostly idle.
// The columns depend on each other only through their sectoral start, so the
// sectoral values come first and then four columns step through the degrees
// side by side: what a careful hand-written recursion does.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "vw_recursion_factors.hpp"

namespace velmaris_bench {

// The recursion factors of every (n, m) up to a degree and order, tabulated
// once, (n, m) at n + m * stride.
class VWFactorTables {
 public:
  VWFactorTables(int top_degree, int top_order, int stride)
      : stride_(stride),
        sectoral_(top_order + 1, 0.0),
        a_(static_cast<std::size_t>(stride) * (top_order + 1), 0.0),
        b_(a_.size(), 0.0) {
    for (int m = 1; m <= top_order; ++m) sectoral_[m] = sectoral_factor(m);
    for (int m = 0; m <= top_order; ++m)
      for (int n = m + 1; n <= top_degree; ++n) {
        a_[n + m * stride] = vertical_a(n, m);
        b_[n + m * stride] = vertical_b(n, m);
      }
  }

  double sectoral(int m) const { return sectoral_[m]; }
  double a(int n, int m) const { return a_[n + m * stride_]; }
  double b(int n, int m) const { return b_[n + m * stride_]; }

 private:
  int stride_;
  std::vector<double> sectoral_;
  std::vector<double> a_;
  std::vector<double> b_;
};

// The same factors computed afresh at every use.
struct VWFreshFactors {
  double sectoral(int m) const { return sectoral_factor(m); }
  double a(int n, int m) const { return vertical_a(n, m); }
  double b(int n, int m) const { return vertical_b(n, m); }
};

// Factors supplies sectoral(m), a(n, m) and b(n, m) (b = 0 for n = m + 1).
// VW holds V(n, m) at 2 (n + m * stride) and W(n, m) right after it: the pair
// is one 128-bit vector, and V and W take each step together.
template <class Factors>
inline void vw_solid_harmonics(const Factors& factors, const double* position, int top_degree,
                               int top_order, int stride, double* VW) {
  const double x = position[0], y = position[1], z = position[2];
  const double rho = 1.0 / (x * x + y * y + z * z);
  const __m128d xr = _mm_set1_pd(x * rho), yr = _mm_set1_pd(y * rho);
  const double zr = z * rho;
  const auto at = [&](int n, int m) { return VW + 2 * (n + m * stride); };

  // (V, W)(m, m) = f (xr V - yr W, xr W + yr V) of order m - 1.
  _mm_storeu_pd(at(0, 0), _mm_setr_pd(std::sqrt(rho), 0.0));
  for (int m = 1; m <= top_order; ++m) {
    const __m128d vw = _mm_loadu_pd(at(m - 1, m - 1));
    const __m128d wv = _mm_shuffle_pd(vw, vw, 1);
    const __m128d sum = _mm_fmaddsub_pd(xr, vw, _mm_mul_pd(yr, wv));
    _mm_storeu_pd(at(m, m), _mm_mul_pd(_mm_set1_pd(factors.sectoral(m)), sum));
  }

  // Degree n of column m from the degrees below it.
  const auto step = [&](int n, int m) {
    const __m128d a = _mm_set1_pd(factors.a(n, m) * zr);
    const __m128d up = _mm_loadu_pd(at(n - 1, m));
    if (n == m + 1) {
      _mm_storeu_pd(at(n, m), _mm_mul_pd(a, up));
    } else {
      const __m128d b = _mm_set1_pd(factors.b(n, m) * rho);
      _mm_storeu_pd(at(n, m), _mm_fmsub_pd(a, up, _mm_mul_pd(b, _mm_loadu_pd(at(n - 2, m)))));
    }
  };
  for (int first = 0; first <= top_order; first += 4) {
    const int columns = std::min(4, top_order - first + 1);
    // Until the last column of the group has taken its first step.
    const int joint = std::min(first + columns, top_degree);
    for (int n = first + 1; n <= joint; ++n)
      for (int m = first; m < first + columns && m < n; ++m) step(n, m);
    if (columns == 4 && joint < top_degree) {
      // The latest two degrees of each column held in registers.
      __m128d vw1[4], vw2[4];
      for (int j = 0; j < 4; ++j) {
        vw1[j] = _mm_loadu_pd(at(joint, first + j));
        vw2[j] = _mm_loadu_pd(at(joint - 1, first + j));
      }
      for (int n = joint + 1; n <= top_degree; ++n) {
        for (int j = 0; j < 4; ++j) {
          const int m = first + j;
          const __m128d a = _mm_set1_pd(factors.a(n, m) * zr);
          const __m128d b = _mm_set1_pd(factors.b(n, m) * rho);
          const __m128d vw = _mm_fmsub_pd(a, vw1[j], _mm_mul_pd(b, vw2[j]));
          _mm_storeu_pd(at(n, m), vw);
          vw2[j] = vw1[j];
          vw1[j] = vw;
        }
      }
    } else {
      for (int n = joint + 1; n <= top_degree; ++n)
        for (int m = first; m < first + columns; ++m) step(n, m);
    }
  }
}

// (Re, Im) of (c - i sn)(v + i w) = (c v + sn w, c w - sn v), with c and sn
// in both lanes and (v, w) at vw.
inline __m128d complex_term(__m128d c, __m128d sn, const double* vw) {
  const __m128d pair = _mm_loadu_pd(vw);
  return _mm_fmsubadd_pd(c, pair, _mm_mul_pd(sn, _mm_shuffle_pd(pair, pair, 1)));
}

}  // namespace velmaris_bench
