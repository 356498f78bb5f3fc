#pragma once
// The potential kernel of one point: one point's jets, the
// columns of two consecutive orders side by side.

#include <immintrin.h>

#include <cstdint>

#include "jets/taylor_jet.hpp"
#include "recursion/compiler_hints.hpp"
#include "recursion/field_columns.hpp"
#include "recursion/potential_recursion.hpp"
#include "recursion/potential_seed.hpp"
#include "recursion/recursion_steps.hpp"
#include "registers/kernel_namespace.hpp"
#include "registers/registers_avx2.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// One point's recursion, two orders at a time. Within one column of order m
// every vertical step waits for the one before (two fused multiply-adds, a
// product and a difference per coefficient), so a column run alone leaves the
// processor mostly idle. The columns of orders m and m + 1 depend on each other
// only through the sectoral step, so they run side by side: a column vector
// holds, for one coefficient,
//   (V, W) of order m at degree n, then (V, W) of order m + 1 at degree n + 1,
// and the two slots of the column hold the current and the older degree. The
// terms of order m + 1 may join the sum only after every term of order m, so
// they wait, as their products C V and S W already rounded, in a buffer on the
// stack and are added in their turn. A second column too long for the buffer,
// and a last column left without a partner, run alone in the lower half. The
// driver of potential_recursion.hpp runs it, a pair of columns per pass.
//
// Every lane performs exactly the scalar operations of the recursion and the
// sum is taken in the scalar order, so the result is the scalar recursion's to
// the bit.
template <int K>
class ColumnPairPotentialKernel {
 public:
  using Jet = TaylorJet<K>;
  using Lanes = TaylorJet<K, __m256d>;
  using SectoralJet = TaylorJet<K, __m128d>;  // one point's (V, W)
  static constexpr int N = Jet::size;
  // The sum and the held-back terms keep four coefficients per vector.
  static constexpr int groups = (N + 3) / 4;

  explicit ColumnPairPotentialKernel(const PotentialSeed<K, double>& seed)
      : ZR_(Lanes::from(seed.ZR, seed.ZR, seed.ZR, seed.ZR)),
        rho_(Lanes::from(seed.rho, seed.rho, seed.rho, seed.rho)),
        column_{Lanes::zero(), Lanes::zero()} {
    using Ops = VW<__m128d>;
    for (int i = 0; i < N; ++i) {
      XR_.c[i] = Ops::factor(seed.XR.c[i]);
      YR_.c[i] = Ops::factor(seed.YR.c[i]);
      sectoral_.c[i] = Ops::v_only(seed.V00.c[i]);  // W(0, 0) = 0
    }
  }

  Jet potential() const {
    alignas(32) double U[4 * groups];
    for (int g = 0; g < groups; ++g) _mm256_store_pd(U + 4 * g, U_[g]);
    Jet result;
    for (int i = 0; i < N; ++i) result.c[i] = U[i];
    return result;
  }

  // The driver's interface (potential_recursion.hpp).
  // Whether a column of `length` vertical steps may take a second column
  // beside it: the second column's terms must fit the buffer.
  static bool can_pair(std::int32_t length) { return length <= buffered_terms; }

  VELMARIS_FLATTEN void sectoral_step(double f) {
    velmaris::sectoral_step(XR_, YR_, f, sectoral_);
  }

  // Column 0 (the lower half) starts at the latest sectoral (V, W), and the
  // older degree is zero; column 1 (the upper half) after one more sectoral
  // step.
  template <int Column>
  void start_column() {
    for (int i = 0; i < N; ++i) {
      if (Column == 0) {
        column_[0].c[i] = join_halves(sectoral_.c[i], _mm_setzero_pd());
        column_[1].c[i] = _mm256_setzero_pd();
      } else {
        column_[0].c[i] = _mm256_insertf128_pd(column_[0].c[i], sectoral_.c[i], 1);
      }
    }
  }

  // The older degree's slot becomes a*(ZR*current) - b*(rho*older), each
  // column with its own factors.
  template <int Slot>
  VELMARIS_FLATTEN void vertical_step(double a_first, double b_first, double a_second,
                                      double b_second) {
    velmaris::vertical_step(ZR_, rho_, pair_factor(a_first, a_second),
                            pair_factor(b_first, b_second), column_[Slot], column_[1 - Slot]);
  }

  // Adds the first column's term of degree n, and holds back the second
  // column's term of degree n + 1, as the driver says they exist.
  template <int Slot>
  VELMARIS_FLATTEN void add_terms(const ColumnPass& pass, std::int32_t n, bool add_first,
                                  bool hold_second) {
    const __m256d cs = hold_second ? _mm256_setr_pd(pass.C[0][n], pass.S[0][n],
                                                    pass.C[1][n + 1], pass.S[1][n + 1])
                                   : _mm256_setr_pd(pass.C[0][n], pass.S[0][n], 0.0, 0.0);
    HeldTerm& slot = held_[held_count_];
    for (int g = 0; g < groups; ++g) {
      __m256d products[4];
      for (int j = 0; j < 4; ++j) {
        const int i = 4 * g + j;
        products[j] = i < N ? _mm256_mul_pd(cs, column_[Slot].c[i]) : _mm256_setzero_pd();
      }
      const TermsByProduct terms = regroup_by_product(products);
      if (add_first) U_[g] = _mm256_add_pd(_mm256_add_pd(U_[g], terms.CV_first), terms.SW_first);
      if (hold_second) {
        slot.CV[g] = terms.CV_second;
        slot.SW[g] = terms.SW_second;
      }
    }
    held_count_ += hold_second;
  }

  // The second column's terms, in their turn.
  void end_pass() {
    for (int t = 0; t < held_count_; ++t)
      for (int g = 0; g < groups; ++g)
        U_[g] = _mm256_add_pd(_mm256_add_pd(U_[g], held_[t].CV[g]), held_[t].SW[g]);
    held_count_ = 0;
  }

 private:
  // One held-back term: C V and S W of every coefficient.
  struct HeldTerm {
    __m256d CV[groups];
    __m256d SW[groups];
  };
  // Terms of the second column the buffer holds: 24 KiB of stack.
  static constexpr int buffered_terms = 24576 / sizeof(HeldTerm);

  // The products (C V, S W, C' V', S' W') of four coefficients, regrouped by
  // product: each of the four holds that product for the four coefficients.
  struct TermsByProduct {
    __m256d CV_first, SW_first, CV_second, SW_second;
  };

  static TermsByProduct regroup_by_product(const __m256d* p) {
    const __m256d lows01 = _mm256_unpacklo_pd(p[0], p[1]);   // p0[0] p1[0] p0[2] p1[2]
    const __m256d highs01 = _mm256_unpackhi_pd(p[0], p[1]);  // p0[1] p1[1] p0[3] p1[3]
    const __m256d lows23 = _mm256_unpacklo_pd(p[2], p[3]);
    const __m256d highs23 = _mm256_unpackhi_pd(p[2], p[3]);
    return {_mm256_permute2f128_pd(lows01, lows23, 0x20),
            _mm256_permute2f128_pd(highs01, highs23, 0x20),
            _mm256_permute2f128_pd(lows01, lows23, 0x31),
            _mm256_permute2f128_pd(highs01, highs23, 0x31)};
  }

  static __m256d pair_factor(double first, double second) {
    return _mm256_setr_pd(first, first, second, second);
  }

  // (l0, l1), (h0, h1) -> (l0, l1, h0, h1)
  static __m256d join_halves(__m128d low, __m128d high) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
  }

  SectoralJet XR_, YR_;  // in both lanes
  Lanes ZR_;             // in every lane
  Lanes rho_;
  SectoralJet sectoral_;  // (V, W) of the latest sectoral order
  Lanes column_[2];       // (V, W) of the first column, then of the second, by slot
  __m256d U_[groups] = {};  // coefficients 4g .. 4g + 3 of the sum
  HeldTerm held_[buffered_terms];  // the second column's terms of this pass
  int held_count_ = 0;
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
