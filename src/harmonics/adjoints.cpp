// Harmonics::acceleration_with_adjoints in all its argument forms: everything
// from one order-3 evaluation.

#include "harmonics.hpp"
#include "group_evaluations.hpp"
#include "jet_readout.hpp"
#include "potential_jet.hpp"

namespace velmaris {

// One order-3 jet yields all four outputs. AdjointResults combines it with the three multipliers,
// which are copied into a local array before the jet is evaluated.
void Harmonics::acceleration_with_adjoints(const double* position, double* acceleration,
                                           double* jacobian, double* adjoint_gradient,
                                           double* adjoint_hessian,
                                           const double* multipliers) const {
  const double lambda[3] = {multipliers[0], multipliers[1], multipliers[2]};
  const AdjointResults<double> r(
      potential_jet<3>(columns(), position[0], position[1], position[2]), lambda);
  // The vector outputs are written together, then the two 3 x 3 outputs, each as nine entries in
  // column-major order (element (i, j) at i + 3 j).
  for (int i = 0; i < 3; ++i) {
    acceleration[i] = r.acceleration[i];
    adjoint_gradient[i] = r.adjoint_gradient[i];
  }
  for (int e = 0; e < 9; ++e) {
    jacobian[e] = r.jacobian[e];
    adjoint_hessian[e] = r.adjoint_hessian[e];
  }
}

void Harmonics::acceleration_with_adjoints(const double* position,
                                           const VectorView<double>& acceleration,
                                           double* jacobian,
                                           const VectorView<double>& adjoint_gradient,
                                           double* adjoint_hessian,
                                           const double* multipliers) const {
  // Only the views' data pointers are passed on; the matrices stay raw column-major arrays of
  // nine.
  acceleration_with_adjoints(position, acceleration.data, jacobian, adjoint_gradient.data,
                             adjoint_hessian, multipliers);
}

void Harmonics::acceleration_with_adjoints(const VectorView<const double>& position,
                                           const VectorView<double>& acceleration,
                                           const MatrixView& jacobian,
                                           const VectorView<double>& adjoint_gradient,
                                           const MatrixView& adjoint_hessian,
                                           const VectorView<const double>& multipliers) const {
  // The results go into local arrays first and are only then copied into the views, so every view
  // is written after the whole evaluation has finished.
  double a[3], J[9], g[3], H[9];
  acceleration_with_adjoints(position.data, a, J, g, H, multipliers.data);
  for (int i = 0; i < 3; ++i) acceleration[i] = a[i];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) jacobian(i, j) = J[i + 3 * j];
  for (int i = 0; i < 3; ++i) adjoint_gradient[i] = g[i];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) adjoint_hessian(i, j) = H[i + 3 * j];
}

void Harmonics::acceleration_with_adjoints(const LanePacket* position, LanePacket* acceleration,
                                           const LaneMatrixView& jacobian,
                                           LanePacket* adjoint_gradient,
                                           const LaneMatrixView& adjoint_hessian,
                                           const LanePacket* multipliers) const {
  // When the radii of all four lanes pass, the group goes through one group evaluation, with the
  // multiplier packets supplying each lane's lambda.
  if (radii_valid(position)) {
    LanePacket a[3], J[9], g[3], H[9];
    groups::acceleration_with_adjoints(columns(), position, multipliers, a, J, g, H);
    // Written in the order of the lane-by-lane path, output by output.
    for (int k = 0; k < 3; ++k) {
      acceleration[k] = a[k];
      adjoint_gradient[k] = g[k];
    }
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        jacobian(i, j) = J[i + 3 * j];
        adjoint_hessian(i, j) = H[i + 3 * j];
      }
    return;
  }
  // Otherwise each lane is evaluated alone. Lane l of the position and multiplier packets forms a
  // scalar point and lambda, and the results go back to lane l of every output, so each lane's
  // values match those of the single-point overload.
  for (int l = 0; l < 4; ++l) {
    const LanePacket px = position[0], py = position[1], pz = position[2];
    const LanePacket lx = multipliers[0], ly = multipliers[1], lz = multipliers[2];
    const double point[3] = {px.lane[l], py.lane[l], pz.lane[l]};
    const double lambda[3] = {lx.lane[l], ly.lane[l], lz.lane[l]};
    // The buffers are zeroed so they hold defined values before the single-point overload writes
    // them.
    double a[3] = {}, J[9] = {}, g[3] = {}, H[9] = {};
    acceleration_with_adjoints(point, a, J, g, H, lambda);
    for (int k = 0; k < 3; ++k) {
      acceleration[k].lane[l] = a[k];
      adjoint_gradient[k].lane[l] = g[k];
    }
    // The Jacobian and adjoint Hessian are written interleaved, entry (i, j) of each, in the same
    // order as the group path above.
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        jacobian(i, j).lane[l] = J[i + 3 * j];
        adjoint_hessian(i, j).lane[l] = H[i + 3 * j];
      }
  }
}

}  // namespace velmaris
