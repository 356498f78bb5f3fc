#pragma once
// The four-point recursion in 512-bit registers: V in the lower four lanes and
// W in the upper four, one point per lane in each half. V and W of a column
// take the same steps with the same factor jets (ZR, rho), so one fused
// multiply-add does the work of two 256-bit ones, and four points fill a
// 512-bit register without waiting for four more. Only the AVX-512 unit
// includes this.
//
// Each lane performs exactly the operations of the four-lane kernel
// (potential_lanes.hpp) for its point and quantity, and the sum is taken in
// the same order (U + C V, then + S W), so the results are its bits.

#include <immintrin.h>

#include "compiler_hints.hpp"
#include "kernel_namespace.hpp"
#include "lane_arithmetic_avx512.hpp"
#include "potential_seed.hpp"
#include "taylor_jet.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int K>
class VWPairRecursion {
 public:
  using Points = TaylorJet<K, __m256d>;  // four points, one quantity
  using Pairs = TaylorJet<K, __m512d>;   // four points' V, then their W
  static constexpr int N = Points::size;

  explicit VWPairRecursion(const PotentialSeed<K, __m256d>& seed)
      : XR_(both_halves(seed.XR)), YR_(both_halves(seed.YR)), ZR_(both_halves(seed.ZR)),
        rho_(both_halves(seed.rho)), U_(Points::zero()) {
    for (int i = 0; i < N; ++i)
      VW_.c[i] = _mm512_zextpd256_pd512(seed.V00.c[i]);  // W(0, 0) = 0
  }

  // (V, W) of order m - 1 -> order m:
  //   V = f (XR V - YR W), W = f (XR W + YR V).
  VELMARIS_FLATTEN void sectoral_step(double f) {
    const __m512d fv = _mm512_set1_pd(f);
    Pairs WV;  // the halves swapped: (W, V)
    for (int i = 0; i < N; ++i) WV.c[i] = _mm512_shuffle_f64x2(VW_.c[i], VW_.c[i], 0x4E);
    for_each_coefficient_descending<K>([&](auto k) {
      const __m512d x = product_coefficient<k>(XR_, VW_);  // (XR V, XR W)
      const __m512d y = product_coefficient<k>(YR_, WV);   // (YR W, YR V)
      const __m512d sums = _mm512_mask_add_pd(_mm512_sub_pd(x, y), 0xF0, x, y);
      VW_.c[k] = _mm512_mul_pd(fv, sums);
    });
  }

  void start_column() {
    VWn_[0] = VW_;
    VWn_[1] = Pairs::zero();
  }

  // The older degree's slot becomes a*(ZR*current) - b*(rho*older).
  template <int Slot>
  VELMARIS_FLATTEN void vertical_step(double a, double b) {
    const __m512d av = _mm512_set1_pd(a);
    const __m512d bv = _mm512_set1_pd(b);
    Pairs& older = VWn_[1 - Slot];
    const Pairs& current = VWn_[Slot];
    for_each_coefficient_descending<K>([&](auto k) {
      const __m512d up = product_coefficient<k>(ZR_, current);
      const __m512d down = product_coefficient<k>(rho_, older);
      older.c[k] = _mm512_sub_pd(_mm512_mul_pd(av, up), _mm512_mul_pd(bv, down));
    });
  }

  // U += C V, then += S W.
  template <int Slot>
  VELMARIS_FLATTEN void add_terms(double C, double S) {
    const __m512d cs = _mm512_mask_blend_pd(0xF0, _mm512_set1_pd(C), _mm512_set1_pd(S));
    for (int i = 0; i < N; ++i) {
      const __m512d products = _mm512_mul_pd(cs, VWn_[Slot].c[i]);
      U_.c[i] = _mm256_add_pd(_mm256_add_pd(U_.c[i], _mm512_castpd512_pd256(products)),
                              _mm512_extractf64x4_pd(products, 1));
    }
  }

  const Points& potential() const { return U_; }

 private:
  static Pairs both_halves(const Points& jet) {
    Pairs pairs;
    for (int i = 0; i < N; ++i) {
      const __m512d low = _mm512_zextpd256_pd512(jet.c[i]);
      pairs.c[i] = _mm512_shuffle_f64x2(low, low, 0x44);  // 128-bit blocks 0, 1, 0, 1
    }
    return pairs;
  }

  Pairs XR_, YR_, ZR_, rho_;  // the same jet in both halves
  Pairs VW_;                  // (V, W)(m, m) of the current order
  Pairs VWn_[2];              // the column's two degrees, by slot
  Points U_;
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
