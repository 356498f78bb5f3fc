#pragma once
// Where the derivatives of the potential sit in its jet: coefficient index and
// derivative weight for every first, second and third partial derivative.

#include <array>

#include "evaluation/field_outputs.hpp"
#include "jets/taylor_jet.hpp"
#include "registers/kernel_namespace.hpp"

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
  return RegisterTraits<T>::mul(RegisterTraits<T>::set1(r.weight), jet.c[r.index]);
}

// The outputs of a jet of order K >= Order, lane by lane (field_outputs.hpp):
// the acceleration is coefficients 1 to 3; the Jacobian, the Hessian of U,
// the second-order readout. The adjoint gradient for the multipliers lambda
// is a fused multiply-add chain along row i of the Jacobian, the adjoint
// Hessian one along the third-order readout; lambda is read at order 3 only.
// (The batch operations that have only an order-2 Jacobian round the adjoint
// gradient their own way: batch_operations.cpp says why the two stay apart.)
template <int Order, int K, class T>
FieldOutputs<Order, T> read_outputs(const TaylorJet<K, T>& u, const T* lambda) {
  static_assert(K >= Order, "the jet's order bounds what it gives");
  using L = RegisterTraits<T>;
  FieldOutputs<Order, T> out;
  for (int i = 0; i < 3; ++i) out.acceleration()[i] = u.c[1 + i];
  if constexpr (Order >= 2) {
    for (int i = 0; i < 3; ++i) {
      T gradient = L::zero();
      for (int j = 0; j < 3; ++j) {
        const T J = read(u, second_readout[i][j]);
        out.jacobian()[i + 3 * j] = J;
        if constexpr (Order == 3) {
          gradient = L::fmadd(J, lambda[j], gradient);
          T H = L::zero();
          for (int l = 0; l < 3; ++l) H = L::fmadd(lambda[l], read(u, third_readout[i][j][l]), H);
          out.adjoint_hessian()[i + 3 * j] = H;
        }
      }
      if constexpr (Order == 3) out.adjoint_gradient()[i] = gradient;
    }
  }
  return out;
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
