// The one-point forms of Harmonics.

#include "group_evaluation.hpp"
#include "harmonics.hpp"

namespace velmaris {

// Order 1 with no multipliers: only the three acceleration components are written, into the local
// array a.
Eigen::Vector3d Harmonics::acceleration(const double* position) const {
  double a[3];
  evaluate_point<1>(columns(), position, nullptr, a);
  return {a[0], a[1], a[2]};
}

// Order 2 gives the jacobian as well; the three acceleration and nine jacobian entries are copied
// out of one FieldOutputs record in the order it stores them.
void Harmonics::acceleration_with_jacobian(const double* position, double* acceleration,
                                           double* jacobian) const {
  FieldOutputs<2, double> out;
  evaluate_point<2>(columns(), position, nullptr, out.values);
  for (int i = 0; i < 3; ++i) acceleration[i] = out.acceleration()[i];
  for (int e = 0; e < 9; ++e) jacobian[e] = out.jacobian()[e];
}

// Only this order-3 form passes multipliers into the evaluation; all four outputs come from the
// same FieldOutputs record.
void Harmonics::acceleration_with_adjoints(const double* position, double* acceleration,
                                           double* jacobian, double* adjoint_gradient,
                                           double* adjoint_hessian,
                                           const double* multipliers) const {
  FieldOutputs<3, double> out;
  evaluate_point<3>(columns(), position, multipliers, out.values);
  for (int i = 0; i < 3; ++i) {
    acceleration[i] = out.acceleration()[i];
    adjoint_gradient[i] = out.adjoint_gradient()[i];
  }
  for (int e = 0; e < 9; ++e) {
    jacobian[e] = out.jacobian()[e];
    adjoint_hessian[e] = out.adjoint_hessian()[e];
  }
}

}  // namespace velmaris
