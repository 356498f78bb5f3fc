/*
 * Builds an exact reference field for the harmonics tests. The numerator of each fully normalised
 * term is first expanded in 128-bit integers. A scaled Legendre derivative, written in z and r^2,
 * is multiplied by the real or imaginary part of (x + i y)^m. Only then is it scaled into long
 * double by the normalisation. ReferenceField sums these numerators per degree, weighted by C and
 * S, once at construction. evaluate then combines each numerator's partial derivatives with those
 * of r^-(2n+1) by the product rule.
 */
#include "polynomial_expansion_oracle.hpp"

#include <cmath>

namespace velmaris_test {
namespace {

// Degree-12 expansions reach about 1e23 before normalisation: beyond 64 bits.
__extension__ typedef __int128 Integer;

// For degree 12 the largest call is factorial(24), reached through binomial(2n, n); it is near
// 6.2e23, well within 128 bits.
Integer factorial(int n) {
  Integer f = 1;
  for (int k = 2; k <= n; ++k) f *= k;
  return f;
}

Integer binomial(int n, int k) { return factorial(n) / (factorial(k) * factorial(n - k)); }

// Homogeneous polynomial with exact integer coefficients, laid out as above.
struct ExactPolynomial {
  int degree;
  std::vector<Integer> coefficients;

  // Holds (d + 1)^2 slots, but only those with a + b <= d are ever read or written.
  explicit ExactPolynomial(int d) : degree(d), coefficients((d + 1) * (d + 1), 0) {}
  Integer& at(int a, int b) { return coefficients[a * (degree + 1) + b]; }
  Integer at(int a, int b) const { return coefficients[a * (degree + 1) + b]; }
};

// Only pairs with a + b within each degree are visited. The implied z exponents add because the
// degrees add, so (a1 + a2, b1 + b2) is the product's own index.
ExactPolynomial multiply(const ExactPolynomial& p, const ExactPolynomial& q) {
  ExactPolynomial product(p.degree + q.degree);
  for (int a1 = 0; a1 <= p.degree; ++a1)
    for (int b1 = 0; a1 + b1 <= p.degree; ++b1) {
      if (p.at(a1, b1) == 0) continue;
      for (int a2 = 0; a2 <= q.degree; ++a2)
        for (int b2 = 0; a2 + b2 <= q.degree; ++b2)
          product.at(a1 + a2, b1 + b2) += p.at(a1, b1) * q.at(a2, b2);
    }
  return product;
}

void add_scaled(ExactPolynomial& sum, const ExactPolynomial& p, Integer factor) {
  for (int a = 0; a <= p.degree; ++a)
    for (int b = 0; a + b <= p.degree; ++b) sum.at(a, b) += factor * p.at(a, b);
}

// Multiplying by z^e keeps every (a, b) and raises the degree.
ExactPolynomial times_z_power(const ExactPolynomial& p, int e) {
  // A fresh polynomial is needed because the row stride, degree + 1, changes with the degree.
  ExactPolynomial raised(p.degree + e);
  for (int a = 0; a <= p.degree; ++a)
    for (int b = 0; a + b <= p.degree; ++b) raised.at(a, b) = p.at(a, b);
  return raised;
}

// (x^2 + y^2 + z^2)^k by the multinomial theorem.
ExactPolynomial radius_squared_power(int k) {
  // The coefficient of x^(2a) y^(2b) z^(2(k-a-b)) is the multinomial k! / (a! b! (k-a-b)!). For k
  // = 1 this gives x^2 + y^2 + z^2.
  ExactPolynomial p(2 * k);
  for (int a = 0; a <= k; ++a)
    for (int b = 0; a + b <= k; ++b)
      p.at(2 * a, 2 * b) = factorial(k) / (factorial(a) * factorial(b) * factorial(k - a - b));
  return p;
}

// 2^n r^(n-m) P_n^(m)(z/r) from the explicit sum
// P_n(t) = 2^-n sum_k (-1)^k C(n,k) C(2n-2k,n) t^(n-2k).
ExactPolynomial scaled_legendre_derivative(int n, int m) {
  ExactPolynomial sum(n - m);
  // The m-th derivative of t^(n-2k) is (n-2k)! / (n-2k-m)! t^(n-2k-m), and multiplying by r^(n-m)
  // turns it into z^(n-m-2k) q^k. The loop stops where n - 2k would fall below m and the
  // derivative vanish. The leading 2^n cancels the 2^-n of the sum.
  for (int k = 0; 2 * k <= n - m; ++k) {
    const int t_power = n - 2 * k;
    Integer coefficient = binomial(n, k) * binomial(2 * n - 2 * k, n) * factorial(t_power) /
                          factorial(t_power - m);
    if (k % 2 == 1) coefficient = -coefficient;
    add_scaled(sum, times_z_power(radius_squared_power(k), n - m - 2 * k), coefficient);
  }
  return sum;
}

Real to_real(Integer v) { return static_cast<Real>(v); }

// d^d/dv^d of v^p: p! / (p - d)!.
Real falling_factorial(int p, int d) {
  Real f = 1;
  for (int k = 0; k < d; ++k) f *= p - k;
  return f;
}

}  // namespace

HomogeneousPolynomial::HomogeneousPolynomial(int d)
    : degree(d), coefficients((d + 1) * (d + 1), 0.0L) {}

Real HomogeneousPolynomial::derivative(int i, int j, int k, Real x, Real y, Real z) const {
  std::vector<Real> xp(degree + 1, 1.0L), yp(degree + 1, 1.0L), zp(degree + 1, 1.0L);
  for (int e = 1; e <= degree; ++e) {
    xp[e] = xp[e - 1] * x;
    yp[e] = yp[e - 1] * y;
    zp[e] = zp[e - 1] * z;
  }
  Real sum = 0;
  // Starting a at i and b at j skips the monomials this derivative annihilates; c < k is skipped
  // the same way below.
  for (int a = i; a <= degree; ++a)
    for (int b = j; a + b <= degree; ++b) {
      const int c = degree - a - b;
      const Real coefficient = at(a, b);
      if (c < k || coefficient == 0) continue;
      sum += coefficient * falling_factorial(a, i) * falling_factorial(b, j) *
             falling_factorial(c, k) * xp[a - i] * yp[b - j] * zp[c - k];
    }
  return sum;
}

SolidHarmonic normalised_solid_harmonic(int n, int m) {
  // (x + i y)^m = rho^m e^{i m lambda} carries the (1 - t^2)^(m/2) factor of P_nm.
  ExactPolynomial real_part(m), imaginary_part(m);
  // Binomial expansion of (x + i y)^m: term j is C(m, j) x^(m-j) (i y)^j, real for even j and
  // imaginary for odd j.
  for (int j = 0; j <= m; ++j) {
    const Integer c = binomial(m, j);
    const bool negative = (j / 2) % 2 == 1;  // i^j = +-1 or +-i
    if (j % 2 == 0)
      real_part.at(m - j, j) = negative ? -c : c;
    else
      imaginary_part.at(m - j, j) = negative ? -c : c;
  }
  const ExactPolynomial legendre = scaled_legendre_derivative(n, m);
  // Both products have degree (n - m) + m = n, as the numerator of a degree-n term must.
  const ExactPolynomial cosine = multiply(legendre, real_part);
  const ExactPolynomial sine = multiply(legendre, imaginary_part);

  // sqrt((2 - delta_m0)(2n + 1)(n - m)! / (n + m)!) / 2^n
  Real ratio = 1;
  // ratio becomes (n - m)! / (n + m)!. For n = 2, m = 1 the ratio is 1/6 and the normalisation is
  // sqrt(5/3) / 4. The scaled Legendre derivative is 12 z, so the cosine numerator is sqrt(15) x
  // z, the closed form the tests check.
  for (int k = n - m + 1; k <= n + m; ++k) ratio /= k;
  const Real normalisation =
      std::sqrt((m == 0 ? 1.0L : 2.0L) * (2 * n + 1) * ratio) / std::ldexp(1.0L, n);

  SolidHarmonic h{HomogeneousPolynomial(n), HomogeneousPolynomial(n)};
  for (int a = 0; a <= n; ++a)
    for (int b = 0; a + b <= n; ++b) {
      h.cosine.at(a, b) = normalisation * to_real(cosine.at(a, b));
      h.sine.at(a, b) = normalisation * to_real(sine.at(a, b));
    }
  return h;
}

ReferenceField::ReferenceField(const Eigen::MatrixXd& C, const Eigen::MatrixXd& S, int degree,
                               int order) {
  for (int n = 2; n <= degree; ++n) {
    HomogeneousPolynomial numerator(n);
    // C and S need at least degree + 1 rows and min(degree, order) + 1 columns; terms with m above
    // order are left out.
    for (int m = 0; m <= std::min(n, order); ++m) {
      const SolidHarmonic h = normalised_solid_harmonic(n, m);
      const Real c = C(n, m), s = S(n, m);
      for (std::size_t e = 0; e < numerator.coefficients.size(); ++e)
        numerator.coefficients[e] += c * h.cosine.coefficients[e] + s * h.sine.coefficients[e];
    }
    numerators_.push_back(std::move(numerator));
  }
}

PotentialDerivatives ReferenceField::evaluate(Real x, Real y, Real z) const {
  const Vector3 p{x, y, z};
  const Real q = x * x + y * y + z * z;
  const Real r = std::sqrt(q);
  auto delta = [](int i, int j) -> Real { return i == j ? 1 : 0; };

  PotentialDerivatives d;
  for (const HomogeneousPolynomial& numerator : numerators_) {
    // g = q^-s with s = n + 1/2; f1..f3 are its derivatives in q.
    const Real s = numerator.degree + 0.5L;
    // f0 = q^-s = r^-(2n+1), and each derivative in q brings down the next power: d/dq q^-(s+j) =
    // -(s+j) q^-(s+j+1). At the origin q is zero and these quotients are not finite, so points
    // must lie away from it.
    const Real f0 = 1 / std::pow(r, 2 * numerator.degree + 1);
    const Real f1 = -s * f0 / q;
    const Real f2 = -(s + 1) * f1 / q;
    const Real f3 = -(s + 2) * f2 / q;

    Vector3 g1;
    Matrix3 g2;
    Tensor3 g3;
    // Chain rule with dq/dx_i = 2 x_i, giving the first three Cartesian derivatives of q^-s.
    for (int i = 0; i < 3; ++i) {
      g1[i] = 2 * p[i] * f1;
      for (int j = 0; j < 3; ++j) {
        g2[i][j] = 4 * p[i] * p[j] * f2 + 2 * delta(i, j) * f1;
        for (int k = 0; k < 3; ++k)
          g3[i][j][k] = 8 * p[i] * p[j] * p[k] * f3 +
                        4 * (delta(i, j) * p[k] + delta(i, k) * p[j] + delta(j, k) * p[i]) * f2;
      }
    }

    // Partial derivatives of the numerator, by the count of each axis.
    auto P = [&](std::array<int, 3> axes) {
      // A slot of -1 is unused, so {0, 0, -1} counts two x and asks for d^2/dx^2.
      std::array<int, 3> count{0, 0, 0};
      for (int a : axes)
        if (a >= 0) ++count[a];
      return numerator.derivative(count[0], count[1], count[2], x, y, z);
    };
    const Real p0 = P({-1, -1, -1});
    Vector3 p1;
    Matrix3 p2;
    Tensor3 p3;
    for (int i = 0; i < 3; ++i) {
      p1[i] = P({i, -1, -1});
      for (int j = 0; j < 3; ++j) {
        p2[i][j] = P({i, j, -1});
        for (int k = 0; k < 3; ++k) p3[i][j][k] = P({i, j, k});
      }
    }

    // Leibniz rule for the numerator times q^-s, with every split of the derivative indices
    // between the two factors.
    d.value += p0 * f0;
    for (int i = 0; i < 3; ++i) {
      d.gradient[i] += p1[i] * f0 + p0 * g1[i];
      for (int j = 0; j < 3; ++j) {
        d.hessian[i][j] += p2[i][j] * f0 + p1[i] * g1[j] + p1[j] * g1[i] + p0 * g2[i][j];
        for (int k = 0; k < 3; ++k)
          d.third[i][j][k] += p3[i][j][k] * f0 + p2[i][j] * g1[k] + p2[i][k] * g1[j] +
                              p2[j][k] * g1[i] + p1[i] * g2[j][k] + p1[j] * g2[i][k] +
                              p1[k] * g2[i][j] + p0 * g3[i][j][k];
      }
    }
  }
  return d;
}

}  // namespace velmaris_test
