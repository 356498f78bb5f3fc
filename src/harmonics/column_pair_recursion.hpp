#pragma once
// The single-point kernel of the potential recursion: one point's jets, the
// columns of two consecutive orders side by side.

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "compiler_hints.hpp"
#include "field_columns.hpp"
#include "kernel_namespace.hpp"
#include "potential_seed.hpp"
#include "recursion_factors.hpp"
#include "recursion_steps.hpp"
#include "taylor_jet.hpp"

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
// and a last column left without a partner, run alone in the lower half.
//
// Every lane performs exactly the scalar operations of the recursion and the
// sum is taken in the scalar order, so the result is the scalar recursion's to
// the bit.
template <int K>
class ColumnPairRecursion {
 public:
  using Jet = TaylorJet<K>;
  using Lanes = JetLanes<K>;
  using SectoralJet = TaylorJet<K, __m128d>;  // one point's (V, W)
  static constexpr int N = Jet::size;
  // The sum and the held-back terms keep four coefficients per vector.
  static constexpr int groups = (N + 3) / 4;

  explicit ColumnPairRecursion(const PotentialSeed<K, double>& seed)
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

  void run(const FieldColumns& field) {
    const std::int64_t stride = field.stride;
    const std::int32_t degree = field.degree;
    FieldFactors factors(field);
    for (std::int32_t m = 0; m <= field.order;) {
      if (m >= 1) sectoral_step(sectoral_factor(m));
      const bool pair = m + 1 <= field.order && degree - m <= buffered_terms;
      const Column first{m, field.C + m * stride, field.S + m * stride};
      const Column second{m + 1, first.C + stride, first.S + stride};
      start_columns(m, pair);
      run_columns(degree, first, pair ? &second : nullptr, factors);
      m += pair ? 2 : 1;
    }
  }

  Jet potential() const {
    alignas(32) double U[4 * groups];
    for (int g = 0; g < groups; ++g) _mm256_store_pd(U + 4 * g, U_[g]);
    Jet result;
    for (int i = 0; i < N; ++i) result.c[i] = U[i];
    return result;
  }

 private:
  struct Column {
    std::int32_t m;
    const double* C;  // coefficients of order m, indexed by degree
    const double* S;
  };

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

  VELMARIS_FLATTEN void sectoral_step(double f) {
    velmaris::sectoral_step(XR_, YR_, f, sectoral_);
  }

  // Slot 0 becomes (V, W) of order m (the latest sectoral step), and with
  // `pair` those of order m + 1 from one more sectoral step; slot 1 (the older
  // degree) is zero.
  void start_columns(std::int32_t m, bool pair) {
    const SectoralJet first_vw = sectoral_;
    if (pair) sectoral_step(sectoral_factor(m + 1));
    for (int i = 0; i < N; ++i) {
      const __m128d second_vw = pair ? sectoral_.c[i] : _mm_setzero_pd();
      column_[0].c[i] = join_halves(first_vw.c[i], second_vw);
      column_[1].c[i] = _mm256_setzero_pd();
    }
  }

  // The vertical steps of the first column (degrees m + 1 .. degree) and, when
  // there is one, of the second (one degree ahead).
  void run_columns(std::int32_t degree, const Column& first, const Column* second,
                   FieldFactors& factors) {
    HeldTerm held[buffered_terms];
    int held_count = 0;
    const std::int32_t m = first.m;
    add_terms<0>(first, second, m, degree, held, held_count);
    if (m == degree) return;  // a column without vertical steps
    ColumnFactors first_factors = factors.column(m);
    std::optional<ColumnFactors> second_factors;
    if (second) second_factors.emplace(factors.column(m + 1));
    first_factors.look_ahead();
    if (second) second_factors->look_ahead();
    for (std::int32_t step = 1; step <= degree - m; step += 4) {
      const VerticalFactorBlock& a = first_factors.block();
      const VerticalFactorBlock& b = second ? second_factors->block() : a;
      const std::int32_t steps = std::min<std::int32_t>(4, degree - m - step + 1);
      block_step<0>(first, second, m + step, degree, a, b, held, held_count);
      if (steps > 1) block_step<1>(first, second, m + step, degree, a, b, held, held_count);
      if (steps > 2) block_step<2>(first, second, m + step, degree, a, b, held, held_count);
      if (steps > 3) block_step<3>(first, second, m + step, degree, a, b, held, held_count);
      first_factors.advance();
      if (second) second_factors->advance();
    }
    // The second column's terms, in their turn.
    for (int t = 0; t < held_count; ++t)
      for (int g = 0; g < groups; ++g)
        U_[g] = _mm256_add_pd(_mm256_add_pd(U_[g], held[t].CV[g]), held[t].SW[g]);
  }

  // Step `Step` of a block of four: the first column reaches degree n, the
  // second degree n + 1.
  template <int Step>
  void block_step(const Column& first, const Column* second, std::int32_t block_degree,
                  std::int32_t degree, const VerticalFactorBlock& a,
                  const VerticalFactorBlock& b,
                  HeldTerm* held, int& held_count) {
    constexpr int current = Step & 1;
    vertical_step<current>(pair_factor(a.a[Step], b.a[Step]), pair_factor(a.b[Step], b.b[Step]));
    add_terms<1 - current>(first, second, block_degree + Step, degree, held, held_count);
  }

  static __m256d pair_factor(double first, double second) {
    return _mm256_setr_pd(first, first, second, second);
  }

  // The older degree's slot becomes a*(ZR*current) - b*(rho*older), each
  // column with its own factors.
  template <int Slot>
  VELMARIS_FLATTEN void vertical_step(__m256d a, __m256d b) {
    velmaris::vertical_step(ZR_, rho_, a, b, column_[Slot], column_[1 - Slot]);
  }

  // Adds the first column's term of degree n (from n = 2), and holds back the
  // second column's term of degree n + 1 (up to the degree of the field).
  template <int Slot>
  VELMARIS_FLATTEN void add_terms(const Column& first, const Column* second, std::int32_t n,
                                  std::int32_t degree, HeldTerm* held, int& held_count) {
    const bool add_first = n >= 2;
    const bool hold_second = second && n + 1 >= 2 && n + 1 <= degree;
    if (!add_first && !hold_second) return;
    const __m256d cs = hold_second ? _mm256_setr_pd(first.C[n], first.S[n], second->C[n + 1],
                                                    second->S[n + 1])
                                   : _mm256_setr_pd(first.C[n], first.S[n], 0.0, 0.0);
    HeldTerm& slot = held[held_count];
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
    held_count += hold_second;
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
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
