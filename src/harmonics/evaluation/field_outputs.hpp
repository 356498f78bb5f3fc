#pragma once
// What one evaluation of the field gives, by the order of its jets, for one
// point (T = double) or a group of points, one per lane (T = a lane array in
// memory, or a register while the outputs are read from the jet):
//   order 1  the acceleration;
//   order 2  the acceleration and its Jacobian;
//   order 3  both, and the adjoint gradient and adjoint Hessian for the
//            multipliers.
// Vectors of three, matrices of nine column-major, one after the other in
// that order: the evaluations of other translation units write `values`
// (group_evaluation.hpp). The record and its accessors are inline code, so
// they live in the kernel namespace (kernel_namespace.hpp).

#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int Order, class T>
struct FieldOutputs {
  static_assert(Order >= 1 && Order <= 3, "jets exist for orders 1, 2 and 3");
  static constexpr int size = Order == 1 ? 3 : Order == 2 ? 12 : 24;
  T values[size];

  T* acceleration() { return values; }
  T* jacobian() { return with_order<2>(3); }
  T* adjoint_gradient() { return with_order<3>(12); }
  T* adjoint_hessian() { return with_order<3>(15); }
  const T* acceleration() const { return values; }
  const T* jacobian() const { return with_order<2>(3); }
  const T* adjoint_gradient() const { return with_order<3>(12); }
  const T* adjoint_hessian() const { return with_order<3>(15); }

 private:
  template <int Needed>
  T* with_order(int offset) {
    static_assert(Order >= Needed, "an output of a higher order");
    return values + offset;
  }
  template <int Needed>
  const T* with_order(int offset) const {
    static_assert(Order >= Needed, "an output of a higher order");
    return values + offset;
  }
};

// Lane l of a group's outputs: one point's.
template <int Order, class Array>
FieldOutputs<Order, double> lane_of(const FieldOutputs<Order, Array>& group, int l) {
  FieldOutputs<Order, double> point;
  for (int i = 0; i < point.size; ++i) point.values[i] = group.values[i].lane[l];
  return point;
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
