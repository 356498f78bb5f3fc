// Truncated Taylor arithmetic: coefficient order, product table, products,
// powers and derivative read-back.

#include "jets/taylor_jet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "close_comparison.hpp"
#include "exception_checks.hpp"
#include "monomial_table.hpp"
#include "plain_algorithms.hpp"
#include "random_fields.hpp"

namespace {

using velmaris::TaylorJet;
using namespace velmaris_test;

// --- Coefficient order -------------------------------------------------------

TEST(CoefficientIndex, StatedTriples) {
  // index is the expected position in the graded order, or -1 for a triple outside it: total
  // degree above 3, any negative exponent, or the extreme int values. {0, -1, 1} has a valid total
  // degree of 0 and must still be refused for its negative exponent.
  struct Case {
    int a, b, c, index;
  };
  // (2, 1, 0) is 11 because the 1 + 3 + 6 monomials of degrees 0 to 2 come first, then (3, 0, 0)
  // at 10, then (2, 1, 0).
  const Case cases[] = {
      {0, 0, 0, 0},   {1, 1, 1, 14},  {0, 0, 3, 19},  {2, 1, 0, 11},
      {2, 2, 0, -1},  {4, 0, 0, -1},  {0, 0, 4, -1},  {-1, 0, 0, -1},
      {0, -1, 1, -1}, {1, 1, -1, -1}, {3, 1, 0, -1},  {-2147483647 - 1, 0, 0, -1},
      {2147483647, 0, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velmaris::coefficient_index(c.a, c.b, c.c), c.index)
        << "(" << c.a << ", " << c.b << ", " << c.c << ")";
  }
}

TEST(CoefficientIndex, AgreesWithTheMonomialListForEveryNearbyTriple) {
  // The sweep from -2 to 5 on each axis covers negative, in-range and too-high exponents around
  // the table, each compared against the hand list's index_of.
  for (int a = -2; a <= 5; ++a)
    for (int b = -2; b <= 5; ++b)
      for (int c = -2; c <= 5; ++c) {
        const bool in_table = a >= 0 && b >= 0 && c >= 0 && a + b + c <= 3;
        const int expected = in_table ? index_of(a, b, c) : -1;
        EXPECT_EQ(velmaris::coefficient_index(a, b, c), expected)
            << "(" << a << ", " << b << ", " << c << ")";
      }
}

// The hand-written list is the graded order with x, then y, descending.
TEST(CoefficientIndex, MonomialListIsGradedThenXThenYDescending) {
  // i counts monomials in the expected order, so monomials[i] must have exponents (a, b, degree -
  // a - b). The 1 + 3 + 6 + 10 triples of degrees 0 to 3 make 20.
  int i = 0;
  for (int degree = 0; degree <= 3; ++degree)
    for (int a = degree; a >= 0; --a)
      for (int b = degree - a; b >= 0; --b, ++i) {
        EXPECT_EQ(monomials[i].x, a);
        EXPECT_EQ(monomials[i].y, b);
        EXPECT_EQ(monomials[i].z, degree - a - b);
      }
  EXPECT_EQ(i, 20);
}

// --- Product table -----------------------------------------------------------

// Entry (i, j) locates the exponent sum of monomials i and j.
TEST(ProductTable, EveryEntryIsTheIndexOfTheExponentSum) {
  // Both indices range over all 20 monomials of order 3, so every pair is checked, including those
  // whose sum exceeds degree 3 and must give -1.
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      EXPECT_EQ(velmaris::product_table[i][j], product_index(i, j))
          << "entry (" << i << ", " << j << ")";
    }
}

TEST(ProductTable, RowsZeroAndOne) {
  // Row 0 is the constant monomial, so each entry equals its column. Row 1 multiplies by x: column
  // 7, y^2, becomes x y^2 at 13, and any cubic column exceeds degree 3 and gives -1.
  const int row1[20] = {1, 4, 5, 6, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  for (int j = 0; j < 20; ++j) {
    EXPECT_EQ(velmaris::product_table[0][j], j);
    EXPECT_EQ(velmaris::product_table[1][j], row1[j]) << "column " << j;
  }
}

// --- Products ----------------------------------------------------------------

// Coefficients that stress the summation order: signed zeros, subnormals,
// values of similar size (where reordering changes the rounding) and values
// spread over hundreds of binary orders of magnitude.
double awkward_coefficient(Rng& rng, bool wide) {
  // Case 2 gives magnitudes between 2^-1050 and 2^-1049, below the smallest normal double 2^-1022,
  // hence subnormal. The remaining cases give a random sign and a mantissa in [1, 2), scaled by
  // 2^-3 to 2^3 so values are close in size, or by up to 2^±400 when wide.
  switch (uniform_int(rng, 0, 9)) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2: return (uniform_int(rng, 0, 1) ? 1 : -1) * std::ldexp(uniform(rng, 1.0, 2.0), -1050);
    default: {
      const double mantissa = (uniform_int(rng, 0, 1) ? 1 : -1) * uniform(rng, 1.0, 2.0);
      return std::ldexp(mantissa, wide ? uniform_int(rng, -400, 400) : uniform_int(rng, -3, 3));
    }
  }
}

template <int K>
TaylorJet<K> awkward_jet(Rng& rng) {
  // The mode is drawn once per jet, so a jet is all plain uniform values, all narrow awkward ones
  // or all wide ones. The exception is mode 3, which mixes -0 with either kind, chosen per
  // coefficient.
  const int mode = uniform_int(rng, 0, 3);
  TaylorJet<K> jet;
  for (double& c : jet.c) {
    switch (mode) {
      case 0: c = uniform(rng, -1.0, 1.0); break;
      case 1: c = awkward_coefficient(rng, false); break;
      case 2: c = awkward_coefficient(rng, true); break;
      default:
        c = uniform_int(rng, 0, 2) == 0 ? -0.0 : awkward_coefficient(rng, uniform_int(rng, 0, 1));
    }
  }
  return jet;
}

template <int K>
void expect_multiply_matches_table_walk(std::uint64_t seed) {
  Rng rng(seed);
  // Every coefficient's bits are compared, so jet_multiply must add each coefficient's partial
  // products in the same order as the table walk, not merely reach a nearby value.
  for (int trial = 0; trial < 3000; ++trial) {
    const TaylorJet<K> a = awkward_jet<K>(rng);
    const TaylorJet<K> b = awkward_jet<K>(rng);
    const TaylorJet<K> fast = velmaris::jet_multiply(a, b);
    const TaylorJet<K> plain = table_multiply(a, b);
    ASSERT_TRUE(same_bits(fast.c.data(), plain.c.data(), TaylorJet<K>::size))
        << "order " << K << ", trial " << trial;
  }
}

TEST(JetMultiply, BitIdenticalToTableWalkOrder1) { expect_multiply_matches_table_walk<1>(11); }
TEST(JetMultiply, BitIdenticalToTableWalkOrder2) { expect_multiply_matches_table_walk<2>(12); }
TEST(JetMultiply, BitIdenticalToTableWalkOrder3) { expect_multiply_matches_table_walk<3>(13); }

// The reference walk above really is sensitive to the summation order: with
// the operands swapped, the table walk sums each coefficient in another order,
// and on values of similar size that must show up somewhere.
TEST(JetMultiply, OperandOrderIsObservableAtOrder3) {
  // Fast a*b is compared with the table walk on b*a. The tests above pin jet_multiply to
  // table_multiply(a, b) bit for bit, so one differing trial out of 200 shows that the bit
  // comparison can see a change of summation order.
  Rng rng(14);
  int differing = 0;
  for (int trial = 0; trial < 200; ++trial) {
    TaylorJet<3> a, b;
    for (double& c : a.c) c = uniform(rng, -1.0, 1.0);
    for (double& c : b.c) c = uniform(rng, -1.0, 1.0);
    const TaylorJet<3> ab = velmaris::jet_multiply(a, b);
    const TaylorJet<3> ba = table_multiply(b, a);
    differing += !same_bits(ab.c.data(), ba.c.data(), TaylorJet<3>::size);
  }
  EXPECT_GT(differing, 0);
}

TEST(JetMultiply, XTimesXAtOrder2) {
  // X is 3 + x, so X*X = 9 + 6x + x^2 fills indices 0, 1 and 4. The second derivative is the x^2
  // coefficient times 2! = 2.
  const auto X = TaylorJet<2>::variable(0, 3.0);
  const TaylorJet<2> xx = velmaris::jet_multiply(X, X);
  const double expected[10] = {9, 6, 0, 0, 1, 0, 0, 0, 0, 0};
  EXPECT_TRUE(same_bits(xx.c.data(), expected, 10));
  EXPECT_EQ(velmaris::derivative(xx, {1, 0, 0}), 6.0);
  EXPECT_EQ(velmaris::derivative(xx, {2, 0, 0}), 2.0);
}

TEST(JetMultiply, CubeIsTruncatedAtOrder2AndKeptAtOrder3) {
  const auto X2 = TaylorJet<2>::variable(0, 3.0);
  // (3 + x)^3 = 27 + 27x + 9x^2 + x^3. Order 2 drops the x^3 term, order 3 keeps it at index 10,
  // and its third derivative is 1 times 3! = 6.
  const TaylorJet<2> cube2 = velmaris::jet_multiply(velmaris::jet_multiply(X2, X2), X2);
  const double expected2[10] = {27, 27, 0, 0, 9, 0, 0, 0, 0, 0};
  EXPECT_TRUE(same_bits(cube2.c.data(), expected2, 10));

  const auto X3 = TaylorJet<3>::variable(0, 3.0);
  const TaylorJet<3> cube3 = velmaris::jet_multiply(velmaris::jet_multiply(X3, X3), X3);
  double expected3[20] = {27, 27, 0, 0, 9};
  expected3[10] = 1;
  EXPECT_TRUE(same_bits(cube3.c.data(), expected3, 20));
  EXPECT_EQ(velmaris::derivative(cube3, {3, 0, 0}), 6.0);
}

TEST(Jet, VariablesAreSeededWithValueAndUnitSlope) {
  // A variable on axis a holds its value at index 0 and slope 1 at index a + 1, the position of x,
  // y or z in the order.
  const auto X = TaylorJet<3>::variable(0, 1.5);
  const auto Y = TaylorJet<3>::variable(1, -2.5);
  const auto Z = TaylorJet<3>::variable(2, 0.25);
  double ex[20] = {1.5, 1.0}, ey[20] = {-2.5, 0.0, 1.0}, ez[20] = {0.25, 0.0, 0.0, 1.0};
  EXPECT_TRUE(same_bits(X.c.data(), ex, 20));
  EXPECT_TRUE(same_bits(Y.c.data(), ey, 20));
  EXPECT_TRUE(same_bits(Z.c.data(), ez, 20));
}

TEST(Jet, SumDifferenceAndScalingActPerCoefficient) {
  Rng rng(21);
  for (int trial = 0; trial < 100; ++trial) {
    const TaylorJet<3> a = awkward_jet<3>(rng);
    const TaylorJet<3> b = awkward_jet<3>(rng);
    const double s = awkward_coefficient(rng, false);
    // Sums, differences and scaling must be plain per-coefficient double operations. They are
    // compared by bits, so signed zeros and subnormals from awkward_jet count.
    const TaylorJet<3> sum = a + b, difference = a - b, scaled = s * a;
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(bits_of(sum.c[i]), bits_of(a.c[i] + b.c[i]));
      EXPECT_EQ(bits_of(difference.c[i]), bits_of(a.c[i] - b.c[i]));
      EXPECT_EQ(bits_of(scaled.c[i]), bits_of(s * a.c[i]));
    }
  }
}

// A cubic with dyadic coefficients, built from the seeded variables at a
// dyadic point: every operation is exact, so the read-back derivatives must
// equal the hand-differentiated ones exactly.
TEST(Jet, DerivativesOfACubicReadBackExactly) {
  const double p[3] = {0.5, -1.25, 2.0};
  double coefficient[20];
  // The coefficients are multiples of 1/4 with alternating sign: 1, -1.25, 1.5, -1.75, and so on.
  for (int i = 0; i < 20; ++i) coefficient[i] = (i % 2 ? -1.0 : 1.0) * (1.0 + 0.25 * i);

  const TaylorJet<3> var[3] = {TaylorJet<3>::variable(0, p[0]), TaylorJet<3>::variable(1, p[1]),
                               TaylorJet<3>::variable(2, p[2])};
  TaylorJet<3> f = TaylorJet<3>::zero();
  // Each term multiplies a constant jet by the seeded variables once per unit of exponent, so f is
  // the sum of coefficient[i] times monomial i.
  for (int i = 0; i < 20; ++i) {
    TaylorJet<3> term = TaylorJet<3>::constant(coefficient[i]);
    const int e[3] = {monomials[i].x, monomials[i].y, monomials[i].z};
    for (int axis = 0; axis < 3; ++axis)
      for (int k = 0; k < e[axis]; ++k) term = velmaris::jet_multiply(term, var[axis]);
    f = f + term;
  }

  // d^(da+db+dc) of sum c_i x^a y^b z^c, by falling factorials.
  auto falling = [](int n, int k, double x) {
    // falling(n, k, x) is the k-th derivative of x^n, which is n!/(n-k)! x^(n-k), and 0 when k >
    // n; for example, falling(3, 1, 0.5) = 3 * 0.25 = 0.75.
    if (k > n) return 0.0;
    double v = 1.0;
    for (int q = 0; q < k; ++q) v *= n - q;
    for (int q = 0; q < n - k; ++q) v *= x;
    return v;
  };
  for (const Monomial& d : monomials) {
    double expected = 0.0;
    for (int i = 0; i < 20; ++i) {
      expected += coefficient[i] * falling(monomials[i].x, d.x, p[0]) *
                  falling(monomials[i].y, d.y, p[1]) * falling(monomials[i].z, d.z, p[2]);
    }
    EXPECT_EQ(velmaris::derivative(f, {d.x, d.y, d.z}), expected)
        << "derivative (" << d.x << ", " << d.y << ", " << d.z << ")";
    // A stored coefficient times its factorial weight must equal the derivative, so the jet stores
    // each derivative divided by a! b! c!.
    EXPECT_EQ(f.c[index_of(d.x, d.y, d.z)] * factorial_weight(d.x, d.y, d.z), expected);
  }
}

TEST(Jet, DerivativeWeightsAreFactorialProducts) {
  // Weights are a! b! c!, so {2, 1, 0} gives 2 * 1 * 1 = 2 and {1, 1, 1} gives 1.
  EXPECT_EQ(velmaris::derivative_weight({2, 0, 0}), 2.0);
  EXPECT_EQ(velmaris::derivative_weight({3, 0, 0}), 6.0);
  EXPECT_EQ(velmaris::derivative_weight({2, 1, 0}), 2.0);
  EXPECT_EQ(velmaris::derivative_weight({1, 1, 1}), 1.0);
  for (const Monomial& m : monomials) {
    EXPECT_EQ(velmaris::derivative_weight({m.x, m.y, m.z}), factorial_weight(m.x, m.y, m.z));
  }
}

// --- Powers ------------------------------------------------------------------

TEST(JetPower, StatedExamples) {
  // a is 4 + 8x at order 1, so 1/a = 1/4 - (8/16) x, and the truncated jet has nothing at y or z.
  TaylorJet<1> a{};
  a.c[0] = 4.0;
  a.c[1] = 8.0;
  const TaylorJet<1> inverse = velmaris::jet_power(a, -1.0);
  EXPECT_EQ(inverse.c[0], 0.25);
  EXPECT_EQ(inverse.c[1], -0.5);
  EXPECT_EQ(inverse.c[2], 0.0);
  EXPECT_EQ(inverse.c[3], 0.0);

  EXPECT_EQ(velmaris::jet_power(TaylorJet<2>::constant(4.0), 0.5).c[0], 2.0);

  TaylorJet<2> b = TaylorJet<2>::constant(4.0);
  b.c[1] = 4.0;
  // sqrt(4 + 4x) = 2 sqrt(1 + x) = 2 (1 + x/2 - x^2/8). Every coefficient is exactly
  // representable, so the bits must match.
  const TaylorJet<2> root = velmaris::jet_power(b, 0.5);  // 2 + x - x^2/4
  const double expected[10] = {2.0, 1.0, 0, 0, -0.25, 0, 0, 0, 0, 0};
  EXPECT_TRUE(same_bits(root.c.data(), expected, 10));
}

template <int K>
void expect_power_matches_series(std::uint64_t seed) {
  Rng rng(seed);
  const double exponents[] = {-1.0, 0.5, -0.5, 1.5, -2.5, 3.0,
                              0.0,  1.0, 0.3,  -1.7, 2.7,  1.0 / 3.0};
  for (int trial = 0; trial < 300; ++trial) {
    TaylorJet<K> a;
    for (double& c : a.c) c = uniform(rng, -3.0, 3.0);
    // The constant term is kept in [0.1, 10], so every exponent, fractional ones included, gives a
    // real result. The exponents 0 and 1 are included as edge cases.
    a.c[0] = uniform(rng, 0.1, 10.0);
    for (double p : exponents) {
      const TaylorJet<K> actual = velmaris::jet_power(a, p);
      const TaylorJet<K> expected = series_power(a, p);
      ASSERT_TRUE(same_bits(actual.c.data(), expected.c.data(), TaylorJet<K>::size))
          << "order " << K << ", p = " << p;
    }
  }
}

TEST(JetPower, BitIdenticalToBinomialSeriesOrder1) { expect_power_matches_series<1>(31); }
TEST(JetPower, BitIdenticalToBinomialSeriesOrder2) { expect_power_matches_series<2>(32); }
TEST(JetPower, BitIdenticalToBinomialSeriesOrder3) { expect_power_matches_series<3>(33); }

// Algebraic identities: a * a^-1 = 1 and (a^0.5)^2 = a, for either sign of a0
// where the power is real.
template <int K>
void expect_power_identities(std::uint64_t seed) {
  constexpr int N = TaylorJet<K>::size;
  Rng rng(seed);
  for (int trial = 0; trial < 300; ++trial) {
    TaylorJet<K> a;
    for (double& c : a.c) c = uniform(rng, -1.0, 1.0);
    // a0 is kept in [0.5, 3], away from zero. The negated jet is tested only with exponent -1,
    // since a half power of a negative constant term is not real.
    a.c[0] = uniform(rng, 0.5, 3.0);

    const TaylorJet<K> unit = velmaris::jet_multiply(a, velmaris::jet_power(a, -1.0));
    const TaylorJet<K> one = TaylorJet<K>::constant(1.0);
    // Rounding makes the identities hold only to within 1e-13 on a scale of 1, unlike the bit
    // comparisons elsewhere.
    EXPECT_TRUE(close_to(unit.c.data(), one.c.data(), N, 1e-13, 1.0)) << "order " << K;

    const TaylorJet<K> root = velmaris::jet_power(a, 0.5);
    const TaylorJet<K> square = velmaris::jet_multiply(root, root);
    EXPECT_TRUE(close_to(square.c.data(), a.c.data(), N, 1e-13, 1.0)) << "order " << K;

    TaylorJet<K> negative = -1.0 * a;
    const TaylorJet<K> negative_unit =
        velmaris::jet_multiply(negative, velmaris::jet_power(negative, -1.0));
    EXPECT_TRUE(close_to(negative_unit.c.data(), one.c.data(), N, 1e-13, 1.0)) << "order " << K;
  }
}

TEST(JetPower, InverseAndSquareRootIdentitiesOrder1) { expect_power_identities<1>(41); }
TEST(JetPower, InverseAndSquareRootIdentitiesOrder2) { expect_power_identities<2>(42); }
TEST(JetPower, InverseAndSquareRootIdentitiesOrder3) { expect_power_identities<3>(43); }

// 1/r^2 of the seeded radius jet against its hand-computed derivatives.
TEST(JetPower, InverseSquareRadiusDerivatives) {
  const double p[3] = {0.7, -1.1, 1.9};
  const TaylorJet<3> X = TaylorJet<3>::variable(0, p[0]), Y = TaylorJet<3>::variable(1, p[1]),
                     Z = TaylorJet<3>::variable(2, p[2]);
  // r2 is the jet of x^2 + y^2 + z^2 at p, and rho is its inverse. s = 0.49 + 1.21 + 3.61 = 5.31
  // is the value r2 takes at p.
  const TaylorJet<3> r2 =
      (velmaris::jet_multiply(X, X) + velmaris::jet_multiply(Y, Y)) + velmaris::jet_multiply(Z, Z);
  const TaylorJet<3> rho = velmaris::jet_power(r2, -1.0);
  const double s = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  // f = s^-1: df/dx_i = -2 x_i s^-2; d2f/dx_i dx_j = 8 x_i x_j s^-3 - 2 [i = j] s^-2;
  // d3f/dx_i dx_j dx_l = -48 x_i x_j x_l s^-4 + 8 ([i=j] x_l + [i=l] x_j + [j=l] x_i) s^-3.
  for (int i = 0; i < 3; ++i) {
    // First-order weights are 1! = 1, so the raw coefficient is the derivative. Higher orders
    // multiply by weight_of_axes, as in the cubic test.
    EXPECT_NEAR(rho.c[index_of_axes({i})], -2 * p[i] / (s * s), 1e-15);
    for (int j = 0; j < 3; ++j) {
      const double d2 = 8 * p[i] * p[j] / (s * s * s) - (i == j ? 2 / (s * s) : 0.0);
      EXPECT_NEAR(rho.c[index_of_axes({i, j})] * weight_of_axes({i, j}), d2, 1e-14);
      for (int l = 0; l < 3; ++l) {
        const double d3 = -48 * p[i] * p[j] * p[l] / (s * s * s * s) +
                          8 * ((i == j) * p[l] + (i == l) * p[j] + (j == l) * p[i]) / (s * s * s);
        EXPECT_NEAR(rho.c[index_of_axes({i, j, l})] * weight_of_axes({i, j, l}), d3, 1e-14);
      }
    }
  }
  EXPECT_NEAR(rho.c[0], 1 / s, 1e-16);
}

}  // namespace
