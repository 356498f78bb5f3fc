// Four jet products side by side in vector lanes: each lane must be the scalar
// product to the bit, signed zeros and huge magnitudes included.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>

#include "bit_comparison.hpp"
#include "jets/taylor_jet.hpp"
#include "registers/registers_avx2.hpp"
#include "registers/vw_quantities.hpp"

namespace velmaris {
namespace {

using velmaris_test::same_bits;

// Four points' jets in one 256-bit register per coefficient.
template <int K>
using FourLaneJet = TaylorJet<K, __m256d>;

// Each coefficient is drawn from one of six cases: +0, -0, a normal value scaled by 1e150, or, in
// the other three cases, a plain normal value. Lane results are therefore checked on signed zeros
// and on products near 1e300 as well as on ordinary values.
template <int K>
TaylorJet<K> random_jet(std::mt19937_64& rng) {
  std::normal_distribution<double> normal;
  std::uniform_int_distribution<int> pick(0, 5);
  TaylorJet<K> jet;
  for (auto& c : jet.c) {
    switch (pick(rng)) {
      case 0: c = 0.0; break;
      case 1: c = -0.0; break;
      case 2: c = normal(rng) * 1e150; break;
      default: c = normal(rng);
    }
  }
  return jet;
}

template <int K>
void expect_lane_products_match(std::mt19937_64& rng) {
  for (int trial = 0; trial < 500; ++trial) {
    TaylorJet<K> a[4], b[4];
    for (int l = 0; l < 4; ++l) {
      a[l] = random_jet<K>(rng);
      b[l] = random_jet<K>(rng);
    }
    // The test reads lane l of each register, in memory order, as jet l. So from must put its l-th
    // argument there, and jet_multiply must act on each lane exactly as the scalar version does.
    const FourLaneJet<K> product = jet_multiply(FourLaneJet<K>::from(a[0], a[1], a[2], a[3]),
                                                FourLaneJet<K>::from(b[0], b[1], b[2], b[3]));
    for (int l = 0; l < 4; ++l) {
      const TaylorJet<K> expected = jet_multiply(a[l], b[l]);
      for (int i = 0; i < TaylorJet<K>::size; ++i) {
        double lane_value[4];
        // memcpy copies the register's four doubles without needing the 32-byte alignment a store
        // intrinsic would.
        std::memcpy(lane_value, &product.c[i], sizeof lane_value);
        // Comparing bits tells -0 from +0, which == would not.
        ASSERT_TRUE(same_bits(lane_value[l], expected.c[i]))
            << "order " << K << " lane " << l << " coefficient " << i;
      }
    }
  }
}

// One coefficient at a time, alone or two products sharing their first
// factor, must give the full product's coefficients to the bit.
template <int K>
void expect_coefficients_match(std::mt19937_64& rng) {
  for (int trial = 0; trial < 200; ++trial) {
    TaylorJet<K> a[4], b[4], c[4];
    for (int l = 0; l < 4; ++l) {
      a[l] = random_jet<K>(rng);
      b[l] = random_jet<K>(rng);
      c[l] = random_jet<K>(rng);
    }
    const FourLaneJet<K> A = FourLaneJet<K>::from(a[0], a[1], a[2], a[3]);
    const FourLaneJet<K> B = FourLaneJet<K>::from(b[0], b[1], b[2], b[3]);
    const FourLaneJet<K> C = FourLaneJet<K>::from(c[0], c[1], c[2], c[3]);
    const FourLaneJet<K> AB = jet_multiply(A, B);
    const FourLaneJet<K> AC = jet_multiply(A, C);
    // k comes in as a compile-time constant, so product_coefficient<k> is instantiated once per
    // coefficient. Each k is checked on its own against the full products, so no coefficient
    // depends on another's result.
    for_each_coefficient_descending<K>([&](auto k) {
      const __m256d alone = product_coefficient<k>(A, B);
      // BC pairs B and C coefficient by coefficient, so the paired call returns coefficient k of
      // A*B and of A*C together. Both must match the separate full products.
      TaylorJet<K, velmaris::VWPair<__m256d>> BC;
      for (int i = 0; i < BC.size; ++i) BC.c[i] = {B.c[i], C.c[i]};
      const auto [with_b, with_c] = product_coefficient<k>(A, BC);
      for (const auto& [got, want] : {std::pair{alone, AB.c[k]}, std::pair{with_b, AB.c[k]},
                                      std::pair{with_c, AC.c[k]}}) {
        // _mm256_store_pd needs 32-byte aligned destinations.
        alignas(32) double got_lanes[4], want_lanes[4];
        _mm256_store_pd(got_lanes, got);
        _mm256_store_pd(want_lanes, want);
        ASSERT_TRUE(same_bits(got_lanes, want_lanes, 4))
            << "order " << K << " coefficient " << k;
      }
    });
  }
}

TEST(FourLaneJets, SingleCoefficientsAreTheFullProductsBitForBit) {
  // Orders 1 to 3 share one generator, so each order's draws continue where the previous order's
  // stopped.
  std::mt19937_64 rng(12);
  expect_coefficients_match<1>(rng);
  expect_coefficients_match<2>(rng);
  expect_coefficients_match<3>(rng);
}

TEST(FourLaneJets, EachLaneIsTheScalarProductBitForBit) {
  std::mt19937_64 rng(11);
  expect_lane_products_match<1>(rng);
  expect_lane_products_match<2>(rng);
  expect_lane_products_match<3>(rng);
}

}  // namespace
}  // namespace velmaris
