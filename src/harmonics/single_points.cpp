// The one-point forms of Harmonics.

#include "group_evaluation.hpp"
#include "harmonics.hpp"

namespace velmaris {

Eigen::Vector3d Harmonics::acceleration(const double* position) const {
  double a[3];
  evaluate_point<1>(columns(), position, nullptr, a);
  return {a[0], a[1], a[2]};
}

Eigen::Vector3d Harmonics::acceleration(const VectorView<const double>& position) const {
  return acceleration(position.data);
}

void Harmonics::acceleration_with_jacobian(const double* position, double* acceleration,
                                           double* jacobian) const {
  FieldOutputs<2, double> out;
  evaluate_point<2>(columns(), position, nullptr, out.values);
  for (int i = 0; i < 3; ++i) acceleration[i] = out.acceleration()[i];
  for (int e = 0; e < 9; ++e) jacobian[e] = out.jacobian()[e];
}

void Harmonics::acceleration_with_jacobian(const double* position,
                                           const VectorView<double>& acceleration,
                                           double* jacobian) const {
  acceleration_with_jacobian(position, acceleration.data, jacobian);
}

void Harmonics::acceleration_with_jacobian(const VectorView<const double>& position,
                                           const VectorView<double>& acceleration,
                                           const MatrixView& jacobian) const {
  double a[3];
  double J[9];
  acceleration_with_jacobian(position.data, a, J);
  for (int i = 0; i < 3; ++i) acceleration[i] = a[i];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) jacobian(i, j) = J[i + 3 * j];
}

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

void Harmonics::acceleration_with_adjoints(const double* position,
                                           const VectorView<double>& acceleration,
                                           double* jacobian,
                                           const VectorView<double>& adjoint_gradient,
                                           double* adjoint_hessian,
                                           const double* multipliers) const {
  acceleration_with_adjoints(position, acceleration.data, jacobian, adjoint_gradient.data,
                             adjoint_hessian, multipliers);
}

void Harmonics::acceleration_with_adjoints(const VectorView<const double>& position,
                                           const VectorView<double>& acceleration,
                                           const MatrixView& jacobian,
                                           const VectorView<double>& adjoint_gradient,
                                           const MatrixView& adjoint_hessian,
                                           const VectorView<const double>& multipliers) const {
  double a[3], J[9], g[3], H[9];
  acceleration_with_adjoints(position.data, a, J, g, H, multipliers.data);
  for (int i = 0; i < 3; ++i) acceleration[i] = a[i];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) jacobian(i, j) = J[i + 3 * j];
  for (int i = 0; i < 3; ++i) adjoint_gradient[i] = g[i];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) adjoint_hessian(i, j) = H[i + 3 * j];
}

}  // namespace velmaris
