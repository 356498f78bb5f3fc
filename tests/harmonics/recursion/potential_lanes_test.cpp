// The recursion on four points at once, one per lane: each lane's jet must be
// the plain recursion at that point to the bit, at every order, for ordinary
// positions and for positions where the arithmetic overflows or underflows.
// The vector recursion factors must agree exactly with their scalar
// definitions. (The outputs of groups of every width, and their radius test:
// evaluation/lane_groups_test.cpp.)

#include "recursion/potential_jet.hpp"

#include <gtest/gtest.h>

#include <immintrin.h>

#include <cmath>
#include <utility>
#include <vector>

#include "close_comparison.hpp"
#include "exception_checks.hpp"
#include "plain_algorithms.hpp"
#include "random_fields.hpp"
#include "recursion/recursion_factors.hpp"
#include "recursion/vertical_factor_table.hpp"
#include "registers/registers_avx2.hpp"

namespace {

using velmaris::Harmonics;
using velmaris::TaylorJet;
using namespace velmaris_test;

template <int K>
using FourLaneJet = TaylorJet<K, __m256d>;

__m256d lanes_of(const Eigen::Vector3d* points, int axis) {
  return _mm256_setr_pd(points[0][axis], points[1][axis], points[2][axis], points[3][axis]);
}

// Runs the four-lane kernel on points[0..3] and compares each lane with the
// plain recursion and with the single-point kernel.
template <int K>
::testing::AssertionResult lanes_match(const Harmonics& field, const Eigen::Vector3d* points) {
  const FourLaneJet<K> u = velmaris::potential_jet<K>(field.columns(), lanes_of(points, 0),
                                                      lanes_of(points, 1), lanes_of(points, 2));
  for (int l = 0; l < 4; ++l) {
    const Eigen::Vector3d& p = points[l];
    const TaylorJet<K> lane = u.lane(l);
    const TaylorJet<K> plain = plain_potential<K>(field, p.x(), p.y(), p.z());
    const TaylorJet<K> single = velmaris::potential_jet<K>(field.columns(), p.x(), p.y(), p.z());
    auto same = same_bits(lane.c.data(), plain.c.data(), TaylorJet<K>::size);
    if (same) same = same_bits(single.c.data(), plain.c.data(), TaylorJet<K>::size);
    if (!same) return same << " (order " << K << ", lane " << l << ")";
  }
  return ::testing::AssertionSuccess();
}

void expect_all_orders(const Harmonics& field, const std::vector<Eigen::Vector3d>& points) {
  // Every point visits every lane.
  for (std::size_t first = 0; first + 4 <= points.size(); ++first) {
    SCOPED_TRACE(::testing::Message() << "points " << first << " to " << first + 3);
    EXPECT_TRUE(lanes_match<1>(field, &points[first]));
    EXPECT_TRUE(lanes_match<2>(field, &points[first]));
    EXPECT_TRUE(lanes_match<3>(field, &points[first]));
  }
}

TEST(PotentialLanes, EachLaneIsThePlainRecursionBitForBit) {
  Rng rng(121);
  const int shapes[][2] = {{2, 0}, {2, 2}, {3, 1}, {5, 5}, {9, 0}, {12, 5}, {20, 20}, {27, 3}};
  for_each_random_field(rng, shapes, [&](const Harmonics& field) {
    expect_all_orders(field, test_points(rng, 6));
  });
}

// A call that evaluates many points computes the vertical factors once, in a
// table on its stack that holds the first columns; the evaluations compute
// those of the other columns themselves. Reading the table gives the bits of
// computing every factor, whether it holds every column (degree 30, and
// degree 100 at order 7) or only the first ones (degree 100).
TEST(PotentialLanes, FactorsComputedOnceForACallGiveTheSameBits) {
  Rng rng(122);
  const int shapes[][2] = {{30, 30}, {100, 7}, {100, 100}};
  for_each_random_field(rng, shapes, [&](const Harmonics& field) {
    const velmaris::VerticalFactorTable table(field.columns(), true);
    const velmaris::FieldColumns& shared = table.columns();
    ASSERT_GT(shared.tabulated_columns, 0);
    if (field.degree == 100 && field.order == 100) {
      ASSERT_LT(shared.tabulated_columns, 101);
    }
    const std::vector<Eigen::Vector3d> points = test_points(rng, 1);
    const auto run = [&](auto order, const velmaris::FieldColumns& columns) {
      return velmaris::potential_jet<decltype(order)::value>(
          columns, lanes_of(points.data(), 0), lanes_of(points.data(), 1),
          lanes_of(points.data(), 2));
    };
    const auto same_jets = [](const auto& a, const auto& b) {
      for (int l = 0; l < 4; ++l) {
        const auto la = a.lane(l), lb = b.lane(l);
        EXPECT_TRUE(same_bits(la.c.data(), lb.c.data(), la.size)) << "lane " << l;
      }
    };
    same_jets(run(std::integral_constant<int, 1>{}, shared),
              run(std::integral_constant<int, 1>{}, field.columns()));
    same_jets(run(std::integral_constant<int, 2>{}, shared),
              run(std::integral_constant<int, 2>{}, field.columns()));
    same_jets(run(std::integral_constant<int, 3>{}, shared),
              run(std::integral_constant<int, 3>{}, field.columns()));
  });
}

// Positions whose r^2 passes the radius test while the jets overflow to
// infinity and NaN (tiny r) or fade into subnormals and zeros (huge r), mixed
// with ordinary ones in the same group: no lane may differ from its point's
// own evaluation, not even in a sign of zero or in which NaN comes out.
TEST(PotentialLanes, OverflowAndUnderflowStayInTheirLanes) {
  Rng rng(122);
  const std::vector<Eigen::Vector3d> points = {
      {1e-160, 0.0, 0.0}, {0.3, -1.2, 0.8},     {0.0, 9e153, -9e153}, {1e-40, 2e-40, -1e-40},
      {0.0, 0.0, 1e-5},   {1.3e154, 0.0, 0.0}, {-2.0, 0.0, 0.0},     {1e60, -1e60, 1e59},
      {0.0, -1e-158, 0.0},
  };
  for (const auto& shape : {std::pair{8, 8}, std::pair{30, 30}}) {
    SCOPED_TRACE(::testing::Message() << "degree " << shape.first);
    expect_all_orders(random_field(rng, shape.first, shape.second,
                                   FieldOptions().with_scale(1.0)), points);
  }
}

// The factors as the recursion defines them, one at a time in scalar
// arithmetic.
double scalar_a(int n, int m) {
  const double nd = n, md = m;
  return std::sqrt((4.0 * nd * nd - 1.0) / (nd * nd - md * md));
}

double scalar_b(int n, int m) {
  const double nd = n, md = m;
  if (n == m + 1) return 0.0;
  return std::sqrt((2.0 * nd + 1.0) * ((nd - 1.0) * (nd - 1.0) - md * md) /
                   ((2.0 * nd - 3.0) * (nd * nd - md * md)));
}

TEST(RecursionFactors, FourDegreesAtOnceEqualTheScalarFormulas) {
  std::vector<int> orders;
  for (int m = 0; m <= 200; ++m) orders.push_back(m);
  for (int m : {1000, 4095, 4096, 65535, 1000000}) orders.push_back(m);
  for (int m : orders) {
    for (int first = m + 1; first <= m + 240; ++first) {
      const velmaris::VerticalFactorBlock factors = velmaris::vertical_factors(first, m);
      for (int s = 0; s < 4; ++s) {
        const double a = scalar_a(first + s, m), b = scalar_b(first + s, m);
        ASSERT_TRUE(same_bits(&factors.a[s], &a, 1)) << "a(" << first + s << ", " << m << ")";
        ASSERT_TRUE(same_bits(&factors.b[s], &b, 1)) << "b(" << first + s << ", " << m << ")";
      }
    }
  }
}

}  // namespace
