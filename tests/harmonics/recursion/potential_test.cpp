// The potential recursion against closed forms and an independent evaluation
// of the solid harmonics; which coefficients it reads; the radius test.

#include "recursion/potential_jet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "close_comparison.hpp"
#include "dual_number_oracle.hpp"
#include "exception_checks.hpp"
#include "field_evaluations.hpp"
#include "monomial_table.hpp"
#include "plain_algorithms.hpp"
#include "random_fields.hpp"

namespace {

using velmaris::Harmonics;
using velmaris::potential_jet;
using velmaris::TaylorJet;
using namespace velmaris_test;

// A field of degree and order 2 with one coefficient set to 1.
Harmonics single_term(int n, int m, bool sine) {
  // Rows and columns 0 to 2 hold every (n, m) up to degree 2. All other entries stay zero, so with
  // n = 2 the field is exactly the one chosen term.
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(3, 3), S = Eigen::MatrixXd::Zero(3, 3);
  (sine ? S : C)(n, m) = 1.0;
  return Harmonics(std::move(C), std::move(S), 2, 2);
}

// Every derivative up to order K of the jet against the oracle's. A sum of
// terms may cancel within one derivative order, so each order is measured
// against the largest of all orders, made commensurate by powers of r
// (U ~ r grad U ~ r^2 Hessian ~ r^3 third derivatives).
template <int K>
::testing::AssertionResult matches(const TaylorJet<K>& u, const Derivatives& d, double tolerance,
                                   double radius) {
  // Absolute error measured against tolerance times the given scale; with tolerance 1e-14 and
  // scale 1e-3, an error up to 1e-17 passes. The message reports error/scale so a failure shows
  // how far past the tolerance it went.
  auto check = [&](double actual, long double expected, long double scale,
                   const std::string& what) -> ::testing::AssertionResult {
    const long double error = std::fabs(actual - expected);
    if (error <= tolerance * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": " << describe(actual) << " instead of "
                                         << double(expected) << ", error/scale "
                                         << double(error / scale);
  };
  const long double r = radius;
  // One magnitude for all derivative orders, because a single order can cancel to near zero. At r
  // = 2 with |U| = 0.1 and a gradient scale of 0.2, r times 0.2 = 0.4 wins, so common is 0.4.
  const long double common = std::max({std::fabs(d.value), r * d.gradient_scale(),
                                       r * r * d.hessian_scale(), r * r * r * d.third_scale()});
  const long double value_scale = common;
  // Dividing common back by powers of r gives each order its own scale; in the example above the
  // gradient scale is 0.2, the Hessian scale 0.1 and the third-order scale 0.05.
  const long double gradient_scale = common / r;
  const long double hessian_scale = common / (r * r);
  const long double third_scale = common / (r * r * r);
  // ok holds the first failure, and each loop condition tests it, so checking stops at the first
  // mismatch and that message is returned.
  auto ok = check(u.c[0], d.value, value_scale, "U");
  for (int i = 0; ok && i < 3; ++i) {
    // A single-axis monomial has weight 1! = 1, so the gradient is the jet coefficient itself.
    ok = check(u.c[index_of_axes({i})], d.gradient[i], gradient_scale,
               "dU/dx" + std::to_string(i));
    // The K >= 2 guard matters: an order-1 jet has only 4 coefficients, and two-axis indices start
    // at 4.
    for (int j = 0; ok && K >= 2 && j < 3; ++j) {
      // The jet stores Taylor coefficients, i.e. derivatives divided by a! b! c!, so multiplying
      // by the weight recovers the derivative. For axes {0, 0}, index_of_axes gives 4 (x^2) and
      // the weight is 2, so d2U/dx0^2 = 2 * c[4]; for {0, 1} the index is 5 and the weight 1.
      ok = check(weight_of_axes({i, j}) * u.c[index_of_axes({i, j})], d.hessian[i][j],
                 hessian_scale, "d2U/dx" + std::to_string(i) + "dx" + std::to_string(j));
      // As above, third-order indices (10 to 19) exist only when K is 3.
      for (int l = 0; ok && K >= 3 && l < 3; ++l) {
        ok = check(weight_of_axes({i, j, l}) * u.c[index_of_axes({i, j, l})], d.third[i][j][l],
                   third_scale,
                   "d3U/dx" + std::to_string(i) + "dx" + std::to_string(j) + "dx" +
                       std::to_string(l));
      }
    }
  }
  return ok;
}

void expect_all_orders_match(const Harmonics& field, const Eigen::Vector3d& p,
                             const Derivatives& d, double tolerance) {
  // The norm is the radius that links the derivative orders in matches.
  const double r = p.norm();
  // The same reference derivatives serve all three orders; an order-1 jet is checked only on value
  // and gradient, an order-2 jet up to the Hessian.
  EXPECT_TRUE(matches(potential_jet<1>(field.columns(), p.x(), p.y(), p.z()), d, tolerance, r))
      << "order 1 at " << p.transpose();
  EXPECT_TRUE(matches(potential_jet<2>(field.columns(), p.x(), p.y(), p.z()), d, tolerance, r))
      << "order 2 at " << p.transpose();
  EXPECT_TRUE(matches(potential_jet<3>(field.columns(), p.x(), p.y(), p.z()), d, tolerance, r))
      << "order 3 at " << p.transpose();
}

// --- Closed forms ------------------------------------------------------------

TEST(Potential, ZonalDegreeTwoOnTheAxis) {
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(3, 3), S = Eigen::MatrixXd::Zero(3, 3);
  C(2, 0) = 1.0;
  // Degree 2, order 0: only the zonal term C20 can enter.
  const Harmonics field(std::move(C), std::move(S), 2, 0);
  const double root5 = std::sqrt(5.0);
  // On the z axis at z = 2 the closed form reduces to U(z) = sqrt(5) / z^3, so U = sqrt(5)/8 and
  // dU/dz = -3 sqrt(5) / z^4 = -3 sqrt(5)/16.
  const TaylorJet<1> u1 = potential_jet<1>(field.columns(), 0.0, 0.0, 2.0);
  const TaylorJet<2> u2 = potential_jet<2>(field.columns(), 0.0, 0.0, 2.0);
  const TaylorJet<3> u3 = potential_jet<3>(field.columns(), 0.0, 0.0, 2.0);
  // The first four coefficients (value and gradient) sit at the same positions in jets of every
  // order, so one set of checks covers all three.
  for (const double* u : {u1.c.data(), u2.c.data(), u3.c.data()}) {
    EXPECT_NEAR(u[0], root5 / 8, 1e-16);
    // On the axis the x and y derivatives vanish by symmetry, so they must be exactly zero, not
    // merely small.
    EXPECT_EQ(u[1], 0.0);
    EXPECT_EQ(u[2], 0.0);
    EXPECT_NEAR(u[3], -3 * root5 / 16, 1e-16);
  }
}

// One degree-2 term: which coefficient (n, m, and the sine flag choosing S over C) and its
// potential as an explicit function, written on Dual3 so it can be differentiated.
struct ClosedForm {
  const char* name;
  int n, m;
  bool sine;
  std::function<Dual3(Dual3, Dual3, Dual3)> potential;
};

// 1/r^5 formed as r^2 * r^2 * sqrt(r^2), so no separate r is needed.
Dual3 inverse_r5(Dual3 x, Dual3 y, Dual3 z) {
  const Dual3 r2 = x * x + y * y + z * z;
  return lift<Dual3>(1.0L) / (r2 * r2 * sqrt(r2));
}

// Constants in long double keep the reference forms more precise than the double code under test.
const long double root5 = std::sqrt(5.0L);
const long double root15 = std::sqrt(15.0L);

// Each entry pairs one coefficient with its term written out in x, y, z; all share the factor
// 1/r^5 and differ in the degree-2 polynomial in front.
const ClosedForm degree_two_terms[] = {
    {"C20", 2, 0, false,
     [](Dual3 x, Dual3 y, Dual3 z) {
       const Dual3 r2 = x * x + y * y + z * z;
       // Check at (0, 0, 2): sqrt(5)/2 * (12 - 4) / 32 = sqrt(5)/8, the value
       // ZonalDegreeTwoOnTheAxis expects.
       return lift<Dual3>(root5 / 2) * (lift<Dual3>(3.0L) * z * z - r2) * inverse_r5(x, y, z);
     }},
    {"C21", 2, 1, false,
     [](Dual3 x, Dual3 y, Dual3 z) { return lift<Dual3>(root15) * x * z * inverse_r5(x, y, z); }},
    {"S21", 2, 1, true,
     [](Dual3 x, Dual3 y, Dual3 z) { return lift<Dual3>(root15) * y * z * inverse_r5(x, y, z); }},
    {"C22", 2, 2, false,
     [](Dual3 x, Dual3 y, Dual3 z) {
       return lift<Dual3>(root15 / 2) * (x * x - y * y) * inverse_r5(x, y, z);
     }},
    {"S22", 2, 2, true,
     [](Dual3 x, Dual3 y, Dual3 z) { return lift<Dual3>(root15) * x * y * inverse_r5(x, y, z); }},
};

TEST(Potential, DegreeTwoTermsMatchTheirClosedForms) {
  Rng rng(101);
  // test_points adds 40 random points to its 7 fixed ones on axes and planes, 47 in all.
  const std::vector<Eigen::Vector3d> points = test_points(rng, 40);
  for (const ClosedForm& term : degree_two_terms) {
    SCOPED_TRACE(term.name);
    const Harmonics field = single_term(term.n, term.m, term.sine);
    for (const Eigen::Vector3d& p : points) {
      // differentiate turns the closed form into reference value and derivatives at p.
      expect_all_orders_match(field, p, differentiate(term.potential, p.x(), p.y(), p.z()),
                                    1e-14);
    }
  }
}

// The oracle used below for general fields must itself reproduce the closed forms.
TEST(Potential, OracleAgreesWithTheClosedForms) {
  Rng rng(102);
  for (const ClosedForm& term : degree_two_terms) {
    SCOPED_TRACE(term.name);
    const Harmonics field = single_term(term.n, term.m, term.sine);
    for (int k = 0; k < 10; ++k) {
      const Eigen::Vector3d p = random_point(rng);
      const Derivatives a = differentiate(term.potential, p.x(), p.y(), p.z());
      // The general oracle, which the later tests rely on, is checked here against the
      // hand-written forms.
      const Derivatives b = dual_number_derivatives(field, p.x(), p.y(), p.z());
      // Only the value and the third derivatives are compared; the third ones relative to their
      // own scale, the value with an absolute tolerance.
      EXPECT_NEAR(double(a.value), double(b.value), 1e-17);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          for (int l = 0; l < 3; ++l)
            EXPECT_NEAR(double(a.third[i][j][l]), double(b.third[i][j][l]),
                        1e-17 * double(a.third_scale()));
    }
  }
}

// With degree and order 2 exactly the five terms enter, with their coefficients.
TEST(Potential, DegreeTwoFieldIsTheSumOfItsFiveTerms) {
  Rng rng(103);
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(3, 3), S = Eigen::MatrixXd::Zero(3, 3);
  for (const ClosedForm& term : degree_two_terms) {
    (term.sine ? S : C)(term.n, term.m) = uniform(rng, -1.0, 1.0);
  }
  // Copies are kept because C and S are moved into the field on the next line.
  const Eigen::MatrixXd C_used = C, S_used = S;
  const Harmonics field(std::move(C), std::move(S), 2, 2);
  auto sum = [&](Dual3 x, Dual3 y, Dual3 z) {
    Dual3 u = lift<Dual3>(0.0L);
    for (const ClosedForm& term : degree_two_terms) {
      const double k = (term.sine ? S_used : C_used)(term.n, term.m);
      // The reference is the same weighted sum built from the closed forms.
      u = u + lift<Dual3>(k) * term.potential(x, y, z);
    }
    return u;
  };
  // 30 random points plus the 7 fixed ones.
  for (const Eigen::Vector3d& p : test_points(rng, 30)) {
    expect_all_orders_match(field, p, differentiate(sum, p.x(), p.y(), p.z()), 1e-14);
  }
}

// Fields up to degree 10 with coefficients of order one, so that every term
// matters, against the independent solid-harmonic evaluation.
TEST(Potential, GeneralFieldsMatchTheOracle) {
  Rng rng(104);
  for (int degree = 2; degree <= 10; ++degree) {
    // For degree 2 the list is {0, 1, 1, 2}, so order 1 runs twice, each time with a new field
    // from the engine.
    for (int order : {0, 1, degree / 2, degree}) {
      SCOPED_TRACE("degree " + std::to_string(degree) + ", order " + std::to_string(order));
      const Harmonics field = random_field(rng, degree, order, FieldOptions().with_scale(1.0));
      for (const Eigen::Vector3d& p : test_points(rng, 8)) {
        // 1e-13 is looser than the 1e-14 used for the five closed forms.
        expect_all_orders_match(field, p, dual_number_derivatives(field, p.x(), p.y(), p.z()),
                                1e-13);
      }
    }
  }
}

// The potential jet of every order at p has the plain recursion's bits.
void expect_plain_recursion_bits(const Harmonics& field, const Eigen::Vector3d& p) {
  const auto u1 = potential_jet<1>(field.columns(), p.x(), p.y(), p.z());
  const auto u2 = potential_jet<2>(field.columns(), p.x(), p.y(), p.z());
  const auto u3 = potential_jet<3>(field.columns(), p.x(), p.y(), p.z());
  const auto e1 = plain_potential<1>(field, p.x(), p.y(), p.z());
  const auto e2 = plain_potential<2>(field, p.x(), p.y(), p.z());
  const auto e3 = plain_potential<3>(field, p.x(), p.y(), p.z());
  // Lengths 4, 10 and 20 are the coefficient counts of jets of order 1, 2 and 3.
  EXPECT_TRUE(same_bits(u1.c.data(), e1.c.data(), 4)) << "order 1 at " << p.transpose();
  EXPECT_TRUE(same_bits(u2.c.data(), e2.c.data(), 10)) << "order 2 at " << p.transpose();
  EXPECT_TRUE(same_bits(u3.c.data(), e3.c.data(), 20)) << "order 3 at " << p.transpose();
}

// However the recursion is organised (unrolled, in vector lanes), it must
// perform the defined operations in the defined order: same bits as the plain
// step-by-step recursion, for fields of every shape and coefficient size.
TEST(Potential, BitIdenticalToThePlainRecursion) {
  Rng rng(108);
  // Each shape runs at two scales on 22 points (15 random plus 7 fixed).
  const int shapes[][2] = {{2, 0}, {2, 2}, {3, 1}, {6, 6}, {9, 0}, {12, 5}, {20, 20}};
  for (const auto& shape : shapes) {
    for (double scale : {1e-6, 1.0}) {
      SCOPED_TRACE(::testing::Message() << "degree " << shape[0] << ", order " << shape[1]
                                        << ", scale " << scale);
      const Harmonics field = random_field(rng, shape[0], shape[1],
                                           FieldOptions().with_scale(scale));
      for (const Eigen::Vector3d& p : test_points(rng, 15)) {
        expect_plain_recursion_bits(field, p);
      }
    }
  }
}

// Columns of a few hundred degrees: the single-point recursion runs two orders
// side by side and holds the second one's terms back, up to a stack budget;
// longer columns run alone. Both ways, and the switch between them within one
// field, must give the plain recursion's bits at every jet order.
TEST(Potential, LongColumnsBitIdenticalToThePlainRecursion) {
  Rng rng(109);
  const int shapes[][2] = {{400, 3}, {160, 12}, {100, 100}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(::testing::Message() << "degree " << shape[0] << ", order " << shape[1]);
    const Harmonics field = random_field(rng, shape[0], shape[1], FieldOptions().with_scale(1.0));
    // Two positions per field: one fixed, one from random_point.
    for (const Eigen::Vector3d& p : {Eigen::Vector3d{0.3, -0.9, 0.7}, random_point(rng, 1.0, 1.2)}) {
      expect_plain_recursion_bits(field, p);
    }
  }
}

// --- Coefficients that are never read ---------------------------------------

enum class Unread {
  // n = 0 and n = 1, in both C and S.
  LowDegrees,
  SineOfOrderZero,
  // Entries with m > n.
  UpperTriangle,
  RowsAboveDegree,
  // Entries with order < m <= n <= degree.
  ColumnsAboveOrder,
};

struct UnreadCase {
  const char* name;
  Unread where;
  int degree, order;
};

// ColumnsAboveOrder is bounded to the lower triangle up to degree, so it does not overlap
// UpperTriangle or RowsAboveDegree. For degree 6, order 2, (4, 3) is in it but (7, 3) is not.
// LowDegrees ignores the sine flag, so S00 and S10 are filled as well.
bool in_region(Unread where, int n, int m, int degree, int order, bool sine) {
  switch (where) {
    case Unread::LowDegrees: return n < 2 && m <= n;
    case Unread::SineOfOrderZero: return sine && m == 0;
    case Unread::UpperTriangle: return m > n;
    case Unread::RowsAboveDegree: return n > degree;
    case Unread::ColumnsAboveOrder: return m > order && m <= n && n <= degree;
  }
  // Reached only for a value outside the enum's listed ones.
  return false;
}

// The same field once in minimal matrices, once in larger ones with huge
// values in one unread region: every evaluation must agree to the bit.
TEST(Potential, UnreadCoefficientsHaveNoEffect) {
  const UnreadCase cases[] = {
      {"C00 C10 C11 S11", Unread::LowDegrees, 5, 5},
      {"S(n, 0)", Unread::SineOfOrderZero, 5, 3},
      {"S(n, 0) zonal", Unread::SineOfOrderZero, 4, 0},
      {"upper triangle", Unread::UpperTriangle, 5, 5},
      {"rows above degree", Unread::RowsAboveDegree, 4, 4},
      {"columns above order", Unread::ColumnsAboveOrder, 6, 2},
      {"order zero is zonal only", Unread::ColumnsAboveOrder, 6, 0},
  };
  // Junk spans the largest double, huge and ordinary values of both signs; any read of it would
  // change the bits.
  const double junk[] = {DBL_MAX, -1e300, 12345.0, -0.5, 1e-3};
  Rng rng(105);
  for (const UnreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Harmonics clean = random_field(rng, c.degree, c.order, FieldOptions().with_scale(1.0));
    // Three spare rows and columns past degree give RowsAboveDegree and UpperTriangle room to
    // fill.
    const int size = c.degree + 4;
    Eigen::MatrixXd C = Eigen::MatrixXd::Zero(size, size), S = Eigen::MatrixXd::Zero(size, size);
    // The clean field's coefficients go in the top-left (degree + 1) square, unchanged.
    C.topLeftCorner(c.degree + 1, c.degree + 1) = clean.C;
    S.topLeftCorner(c.degree + 1, c.degree + 1) = clean.S;
    // filled cycles through the five junk values: the first five entries written get DBL_MAX,
    // -1e300, 12345, -0.5, 1e-3, then it repeats. The assertion below makes sure the region was
    // not empty.
    int filled = 0;
    for (int n = 0; n < size; ++n)
      for (int m = 0; m < size; ++m) {
        if (in_region(c.where, n, m, c.degree, c.order, false)) C(n, m) = junk[filled++ % 5];
        if (in_region(c.where, n, m, c.degree, c.order, true)) S(n, m) = junk[filled++ % 5];
      }
    ASSERT_GT(filled, 0);
    // Same degree and order as the clean field; only the storage differs.
    const Harmonics padded(std::move(C), std::move(S), c.degree, c.order);

    for (const Eigen::Vector3d& p : test_points(rng, 10)) {
      const auto a1 = potential_jet<1>(clean.columns(), p.x(), p.y(), p.z());
      const auto b1 = potential_jet<1>(padded.columns(), p.x(), p.y(), p.z());
      EXPECT_TRUE(same_bits(b1.c.data(), a1.c.data(), 4)) << "order 1 at " << p.transpose();
      const auto a2 = potential_jet<2>(clean.columns(), p.x(), p.y(), p.z());
      const auto b2 = potential_jet<2>(padded.columns(), p.x(), p.y(), p.z());
      EXPECT_TRUE(same_bits(b2.c.data(), a2.c.data(), 10)) << "order 2 at " << p.transpose();
      const auto a3 = potential_jet<3>(clean.columns(), p.x(), p.y(), p.z());
      const auto b3 = potential_jet<3>(padded.columns(), p.x(), p.y(), p.z());
      EXPECT_TRUE(same_bits(b3.c.data(), a3.c.data(), 20)) << "order 3 at " << p.transpose();
    }
  }
}

// --- Radius test -------------------------------------------------------------

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Each position has r^2 that is zero, NaN or infinite: zeros of any sign; NaN or infinite
// components; squares that overflow (1e200^2 = 1e400, 2 * 1e308 above DBL_MAX); or squares that
// underflow to zero (1e-200^2 = 1e-400, 1e-170^2 = 1e-340).
const Eigen::Vector3d bad_positions[] = {
    {0.0, 0.0, 0.0},        {-0.0, -0.0, -0.0},     {0.0, -0.0, 0.0},
    {nan, 1.0, 1.0},        {1.0, nan, 1.0},        {1.0, 1.0, -nan},
    {inf, 0.0, 0.0},        {0.0, -inf, 0.0},       {1.0, 2.0, inf},
    {inf, -inf, nan},       {1e200, 0.0, 0.0},      {0.0, 0.0, -1e200},
    {1e154, 1e154, 0.0},    {DBL_MAX, 1.0, 1.0},    {1e-200, 0.0, 0.0},
    {1e-200, -1e-200, 1e-200}, {0.0, 1e-170, 0.0},
};

TEST(RadiusTest, BadPositionsThrow) {
  Rng rng(106);
  // Degree 4, order 4, drawn with random_field's default options.
  const Harmonics field = random_field(rng, 4, 4);
  const double lambda[3] = {1.0, 2.0, 3.0};
  for (const Eigen::Vector3d& p : bad_positions) {
    SCOPED_TRACE(::testing::Message() << "position " << describe(p.x()) << ", "
                                      << describe(p.y()) << ", " << describe(p.z()));
    EXPECT_TRUE(throws_invalid_argument([&] { potential_jet<1>(field.columns(), p.x(), p.y(), p.z()); },
                                        bad_radius_message));
    EXPECT_TRUE(throws_invalid_argument([&] { potential_jet<2>(field.columns(), p.x(), p.y(), p.z()); },
                                        bad_radius_message));
    EXPECT_TRUE(throws_invalid_argument([&] { potential_jet<3>(field.columns(), p.x(), p.y(), p.z()); },
                                        bad_radius_message));
    // Output buffers for the calls that write results; the acceleration with adjoints also takes
    // lambda as input.
    double a[3], J[9], g[3], H[9];
    // The same radius test must guard every entry point, not only the jet kernels.
    EXPECT_TRUE(throws_invalid_argument([&] { acceleration(field, p.data()); }, bad_radius_message));
    EXPECT_TRUE(throws_invalid_argument(
        [&] { acceleration_with_jacobian(field, p.data(), a, J); }, bad_radius_message));
    EXPECT_TRUE(throws_invalid_argument(
        [&] { acceleration_with_adjoints(field, p.data(), a, J, g, H, lambda); },
        bad_radius_message));
  }
}

// r^2 may be tiny or huge as long as it is positive and finite. What comes out
// then is whatever the arithmetic gives; only the absence of a throw is due.
TEST(RadiusTest, SubnormalAndHugeRadiusSquaredPass) {
  // Squared radii: 1e-320, 1e-316, 3e-320 and about 9e-324 are subnormal but positive; 1.69e308
  // and 1.62e308 are just below DBL_MAX.
  const Eigen::Vector3d positions[] = {
      {1e-160, 0.0, 0.0}, {0.0, 0.0, -1e-158}, {1e-160, 1e-160, 1e-160},
      {3e-162, 0.0, 0.0}, {1.3e154, 0.0, 0.0}, {0.0, 9e153, -9e153},
  };
  Rng rng(107);
  const Harmonics field = random_field(rng, 4, 4);
  const double lambda[3] = {1.0, 2.0, 3.0};
  for (const Eigen::Vector3d& p : positions) {
    SCOPED_TRACE(::testing::Message() << "position " << p.transpose());
    // Summed in the same grouping, (x^2 + y^2) + z^2, as R2 in plain_potential.
    const double r2 = (p.x() * p.x() + p.y() * p.y()) + p.z() * p.z();
    ASSERT_TRUE(r2 > 0.0 && r2 <= DBL_MAX) << r2;
    double a[3], J[9], g[3], H[9];
    EXPECT_NO_THROW(potential_jet<1>(field.columns(), p.x(), p.y(), p.z()));
    EXPECT_NO_THROW(potential_jet<2>(field.columns(), p.x(), p.y(), p.z()));
    EXPECT_NO_THROW(potential_jet<3>(field.columns(), p.x(), p.y(), p.z()));
    EXPECT_NO_THROW(acceleration(field, p.data()));
    EXPECT_NO_THROW(acceleration_with_jacobian(field, p.data(), a, J));
    EXPECT_NO_THROW(acceleration_with_adjoints(field, p.data(), a, J, g, H, lambda));
  }
  // The first four really are subnormal.
  for (int k = 0; k < 4; ++k) {
    const Eigen::Vector3d& p = positions[k];
    // Positive and below DBL_MIN, the smallest normal double, means subnormal.
    EXPECT_LT((p.x() * p.x() + p.y() * p.y()) + p.z() * p.z(), DBL_MIN);
  }
}

}  // namespace
