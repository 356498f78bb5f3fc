#pragma once
// Four jets of one order side by side, one per lane of a 256-bit vector:
// coefficient i of all four jets is one __m256d. Four independent truncated
// products then cost one vector fused multiply-add per term instead of four
// scalar ones, and every lane runs exactly the scalar product's chain of
// operations, so each lane's result is bit-identical to jet_multiply.
//
// The four jets may be four factors of one point's recursion step, or the same
// quantity at four different points.

#include <immintrin.h>

#include <cmath>
#include <type_traits>
#include <utility>

#include "taylor_jet.hpp"

namespace velmaris {

template <int K>
struct JetLanes {
  static constexpr int size = jet_size(K);
  __m256d c[size];

  static JetLanes from(const TaylorJet<K>& j0, const TaylorJet<K>& j1, const TaylorJet<K>& j2,
                       const TaylorJet<K>& j3) {
    JetLanes lanes;
    for (int i = 0; i < size; ++i) lanes.c[i] = _mm256_setr_pd(j0[i], j1[i], j2[i], j3[i]);
    return lanes;
  }

  static JetLanes zero() {
    JetLanes lanes;
    for (auto& coefficient : lanes.c) coefficient = _mm256_setzero_pd();
    return lanes;
  }

  // TaylorJet<K>::variable(axis, value) in every lane, with lane l's value.
  static JetLanes variable(int axis, __m256d values) {
    JetLanes lanes = zero();
    lanes.c[0] = values;
    lanes.c[1 + axis] = _mm256_set1_pd(1.0);
    return lanes;
  }

  // Lane l as a plain jet.
  TaylorJet<K> lane(int l) const {
    TaylorJet<K> jet;
    for (int i = 0; i < size; ++i) {
      alignas(32) double values[4];
      _mm256_store_pd(values, c[i]);
      jet.c[i] = values[l];
    }
    return jet;
  }
};

namespace detail {

template <int K, std::size_t... T>
inline void accumulate_lane_terms(const __m256d* a, const __m256d* b, __m256d* r,
                                  std::index_sequence<T...>) {
  constexpr auto& terms = product_terms<K>;
  ((r[terms[T].k] = _mm256_fmadd_pd(b[terms[T].j], a[terms[T].i], r[terms[T].k])), ...);
}

template <int K, int k, std::size_t... T>
inline __m256d coefficient_chain(const __m256d* a, const __m256d* b, std::index_sequence<T...>) {
  constexpr auto& terms = coefficient_terms<K, k>;
  __m256d r = _mm256_setzero_pd();
  ((r = _mm256_fmadd_pd(b[terms[T].j], a[terms[T].i], r)), ...);
  return r;
}

template <int K, int k, std::size_t... T>
inline void coefficient_chain_pair(const __m256d* a, const __m256d* b1, const __m256d* b2,
                                   __m256d& r1, __m256d& r2, std::index_sequence<T...>) {
  constexpr auto& terms = coefficient_terms<K, k>;
  r1 = _mm256_setzero_pd();
  r2 = _mm256_setzero_pd();
  const auto term = [&](const FactorPair& t) {
    const __m256d left = a[t.i];
    r1 = _mm256_fmadd_pd(b1[t.j], left, r1);
    r2 = _mm256_fmadd_pd(b2[t.j], left, r2);
  };
  (term(terms[T]), ...);
}

template <int N, class Visit, std::size_t... I>
inline void visit_descending(Visit&& visit, std::index_sequence<I...>) {
  (visit(std::integral_constant<int, N - 1 - static_cast<int>(I)>{}), ...);
}

}  // namespace detail

// Lane l of the result is jet_multiply(lane l of a, lane l of b).
template <int K>
inline JetLanes<K> jet_multiply_lanes(const JetLanes<K>& a, const JetLanes<K>& b) {
  JetLanes<K> r = JetLanes<K>::zero();
  detail::accumulate_lane_terms<K>(a.c, b.c, r.c,
                                   std::make_index_sequence<detail::product_terms<K>.size()>{});
  return r;
}

// Coefficient k of jet_multiply_lanes(a, b) alone, by the same chain of fused
// multiply-adds. A recursion step can then finish one coefficient of its new
// jets before it starts the next, and hold only that coefficient's sums in
// registers.
template <int K, int k>
inline __m256d product_coefficient(const __m256d* a, const __m256d* b) {
  return detail::coefficient_chain<K, k>(
      a, b, std::make_index_sequence<detail::coefficient_terms<K, k>.size()>{});
}

// Coefficient k of a*b1 and of a*b2, each by its own chain as in
// product_coefficient, with each coefficient of the shared factor a loaded
// once for both.
template <int K, int k>
inline void product_coefficient_pair(const __m256d* a, const __m256d* b1, const __m256d* b2,
                                     __m256d& r1, __m256d& r2) {
  detail::coefficient_chain_pair<K, k>(
      a, b1, b2, r1, r2, std::make_index_sequence<detail::coefficient_terms<K, k>.size()>{});
}

// Calls visit(std::integral_constant<int, k>) for k = N_K - 1 down to 0.
// Coefficient k of a product reads only coefficients of its factors whose
// monomials divide monomial k, so a step that visits the coefficients in this
// order may overwrite coefficient k of a factor as soon as it is done with k.
template <int K, class Visit>
inline void for_each_coefficient_descending(Visit&& visit) {
  detail::visit_descending<jet_size(K)>(visit, std::make_index_sequence<jet_size(K)>{});
}

// Lane l of the result is jet_power(lane l of a, p): the same binomial series,
// and the standard library's pow on each lane's constant coefficient.
template <int K>
JetLanes<K> jet_power_lanes(const JetLanes<K>& a, double p) {
  constexpr int N = jet_size(K);
  const __m256d q = _mm256_div_pd(_mm256_set1_pd(1.0), a.c[0]);
  JetLanes<K> h = JetLanes<K>::zero();
  for (int i = 1; i < N; ++i) h.c[i] = _mm256_mul_pd(a.c[i], q);

  const double c1 = p;
  const double c2 = p * ((p - 1.0) * 0.5);
  const double c3 = c2 * ((p - 2.0) / 3.0);
  const double binomial[] = {c1, c2, c3};

  JetLanes<K> power = JetLanes<K>::zero();
  power.c[0] = _mm256_set1_pd(1.0);
  JetLanes<K> sum = power;
  for (int k = 1; k <= K; ++k) {
    power = jet_multiply_lanes(power, h);
    const __m256d c = _mm256_set1_pd(binomial[k - 1]);
    for (int i = 0; i < N; ++i) sum.c[i] = _mm256_add_pd(sum.c[i], _mm256_mul_pd(c, power.c[i]));
  }

  alignas(32) double a0[4];
  _mm256_store_pd(a0, a.c[0]);
  const __m256d scale = _mm256_setr_pd(std::pow(a0[0], p), std::pow(a0[1], p),
                                       std::pow(a0[2], p), std::pow(a0[3], p));
  for (int i = 0; i < N; ++i) sum.c[i] = _mm256_mul_pd(scale, sum.c[i]);
  return sum;
}

template <int K>
inline JetLanes<K> operator+(const JetLanes<K>& a, const JetLanes<K>& b) {
  JetLanes<K> r;
  for (int i = 0; i < JetLanes<K>::size; ++i) r.c[i] = _mm256_add_pd(a.c[i], b.c[i]);
  return r;
}

}  // namespace velmaris
