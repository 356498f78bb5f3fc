#pragma once
// Reference evaluation of a harmonic field and its derivatives up to third
// order, in long double. Each solid harmonic r^n P_nm(z/r) e^{i m lambda} is
// expanded exactly (integer arithmetic) into a homogeneous polynomial in x, y,
// z, so U = sum_n p_n(x, y, z) / r^(2n+1) can be differentiated with the
// product rule alone: no recursion, no step size.

#include <array>
#include <vector>

#include <Eigen/Core>

namespace velmaris_test {

using Real = long double;

// Homogeneous polynomial of one degree d: the coefficient of x^a y^b z^(d-a-b).
struct HomogeneousPolynomial {
  int degree = 0;
  std::vector<Real> coefficients;  // (a, b) at a * (degree + 1) + b

  explicit HomogeneousPolynomial(int d = 0);
  Real& at(int a, int b) { return coefficients[a * (degree + 1) + b]; }
  Real at(int a, int b) const { return coefficients[a * (degree + 1) + b]; }

  // d^(i+j+k) / dx^i dy^j dz^k at (x, y, z).
  Real derivative(int i, int j, int k, Real x, Real y, Real z) const;
};

// Numerators of V(n, m) (cosine) and W(n, m) (sine): the fully normalised
// exterior harmonics are these polynomials divided by r^(2n+1).
struct SolidHarmonic {
  HomogeneousPolynomial cosine;
  HomogeneousPolynomial sine;
};

SolidHarmonic normalised_solid_harmonic(int n, int m);

using Vector3 = std::array<Real, 3>;
using Matrix3 = std::array<Vector3, 3>;
using Tensor3 = std::array<Matrix3, 3>;

struct PotentialDerivatives {
  Real value = 0;
  Vector3 gradient{};  // the acceleration
  Matrix3 hessian{};   // the Jacobian of the acceleration
  Tensor3 third{};     // d^3 U / dx_i dx_j dx_k
};

// The field of the given coefficients (row n, column m), summed over
// 2 <= n <= degree, 0 <= m <= min(n, order); unit gravitational parameter and
// reference radius.
class ReferenceField {
 public:
  ReferenceField(const Eigen::MatrixXd& C, const Eigen::MatrixXd& S, int degree, int order);

  PotentialDerivatives evaluate(Real x, Real y, Real z) const;

 private:
  std::vector<HomogeneousPolynomial> numerators_;  // index n: sum over m of C V + S W numerators
};

}  // namespace velmaris_test
