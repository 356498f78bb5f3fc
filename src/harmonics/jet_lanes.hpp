#pragma once
// Four jets of one order side by side, one per lane of a 256-bit vector:
// coefficient i of all four jets is one __m256d. Four independent truncated
// products then cost one vector fused multiply-add per term instead of four
// scalar ones, and every lane runs exactly the scalar product's chain of
// operations, so each lane's result is bit-identical to jet_multiply.

#include <immintrin.h>

#include "taylor_jet.hpp"

namespace velmaris {

template <int K>
struct JetLanes {
  __m256d c[jet_size(K)];

  static JetLanes from(const TaylorJet<K>& j0, const TaylorJet<K>& j1, const TaylorJet<K>& j2,
                       const TaylorJet<K>& j3) {
    JetLanes lanes;
    for (int i = 0; i < jet_size(K); ++i) lanes.c[i] = _mm256_setr_pd(j0[i], j1[i], j2[i], j3[i]);
    return lanes;
  }
};

namespace detail {

template <int K, std::size_t... T>
inline void accumulate_lane_terms(const __m256d* a, const __m256d* b, __m256d* r,
                                  std::index_sequence<T...>) {
  constexpr auto& terms = product_terms<K>;
  ((r[terms[T].k] = _mm256_fmadd_pd(b[terms[T].j], a[terms[T].i], r[terms[T].k])), ...);
}

}  // namespace detail

// Lane l of the result is jet_multiply(lane l of a, lane l of b).
template <int K>
inline JetLanes<K> jet_multiply_lanes(const JetLanes<K>& a, const JetLanes<K>& b) {
  JetLanes<K> r;
  for (auto& coefficient : r.c) coefficient = _mm256_setzero_pd();
  detail::accumulate_lane_terms<K>(a.c, b.c, r.c,
                                   std::make_index_sequence<detail::product_terms<K>.size()>{});
  return r;
}

}  // namespace velmaris
