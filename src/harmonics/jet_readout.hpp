#pragma once
// Where the derivatives of the potential sit in its jet: coefficient index and
// derivative weight for every first, second and third partial derivative.

#include <array>

#include "kernel_namespace.hpp"
#include "taylor_jet.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

struct CoefficientReadout {
  int index;
  double weight;
};

constexpr CoefficientReadout readout(const Exponents& e) {
  return {coefficient_index(e), derivative_weight(e)};
}

// Readout of d^2 U / dx_i dx_j, indexed [i][j].
constexpr std::array<std::array<CoefficientReadout, 3>, 3> make_second_readout() {
  std::array<std::array<CoefficientReadout, 3>, 3> table{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) table[i][j] = readout(unit_exponents(i) + unit_exponents(j));
  return table;
}

// Readout of d^3 U / dx_i dx_j dx_l, indexed [i][j][l].
constexpr std::array<std::array<std::array<CoefficientReadout, 3>, 3>, 3> make_third_readout() {
  std::array<std::array<std::array<CoefficientReadout, 3>, 3>, 3> table{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l)
        table[i][j][l] = readout(unit_exponents(i) + unit_exponents(j) + unit_exponents(l));
  return table;
}

inline constexpr auto second_readout = make_second_readout();
inline constexpr auto third_readout = make_third_readout();

// The same readout in every lane.
template <int K, class T>
inline T read(const TaylorJet<K, T>& jet, const CoefficientReadout& r) {
  return Lane<T>::mul(Lane<T>::set1(r.weight), jet.c[r.index]);
}

// Acceleration (coefficients 1 to 3) and Jacobian, the Hessian of U,
// column-major, of one jet of order 2 or more, lane by lane.
template <class T>
struct AccelerationJacobian {
  T acceleration[3];
  T jacobian[9];

  template <int K>
  explicit AccelerationJacobian(const TaylorJet<K, T>& u) {
    for (int i = 0; i < 3; ++i) {
      acceleration[i] = u.c[1 + i];
      for (int j = 0; j < 3; ++j) jacobian[i + 3 * j] = read(u, second_readout[i][j]);
    }
  }
};

// Acceleration, Jacobian, adjoint gradient and adjoint Hessian of an order-3
// jet for the multipliers lambda, lane by lane. The adjoint gradient is a
// fused multiply-add chain along row i of the Jacobian; the batch operations
// that have only an order-2 Jacobian round it their own way
// (batch_operations.cpp says why the two stay apart).
template <class T>
struct AdjointResults {
  T acceleration[3];
  T jacobian[9];
  T adjoint_gradient[3];
  T adjoint_hessian[9];

  AdjointResults(const TaylorJet<3, T>& u, const T* lambda) {
    using L = Lane<T>;
    for (int i = 0; i < 3; ++i) {
      acceleration[i] = u.c[1 + i];
      T gradient = L::zero();
      for (int j = 0; j < 3; ++j) {
        const T J = read(u, second_readout[i][j]);
        jacobian[i + 3 * j] = J;
        gradient = L::fmadd(J, lambda[j], gradient);
        T H = L::zero();
        for (int l = 0; l < 3; ++l) H = L::fmadd(lambda[l], read(u, third_readout[i][j][l]), H);
        adjoint_hessian[i + 3 * j] = H;
      }
      adjoint_gradient[i] = gradient;
    }
  }
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
