// Harmonics::acceleration and Harmonics::acceleration_with_jacobian in all
// their argument forms.

#include "harmonics.hpp"
#include "group_evaluations.hpp"
#include "jet_readout.hpp"
#include "lane_packets.hpp"
#include "potential_jet.hpp"

namespace velmaris {

// Reads the three coordinate packets of a group of four and applies the three-packet test. Every
// group overload below uses its answer to choose between one group evaluation and evaluating lane
// by lane.
bool radii_valid(const LanePacket* position) {
  return radii_valid(load_packet(position[0]), load_packet(position[1]),
                     load_packet(position[2]));
}

// Only the order-1 jet is taken, since no derivative beyond the first is needed. Coefficients 1 to
// 3 of the jet are returned as the three components.
Eigen::Vector3d Harmonics::acceleration(const double* position) const {
  const TaylorJet<1> u = potential_jet<1>(columns(), position[0], position[1], position[2]);
  return {u.c[1], u.c[2], u.c[3]};
}

Eigen::Vector3d Harmonics::acceleration(const VectorView<const double>& position) const {
  return acceleration(position.data);
}

// When the radii of all four lanes pass, one group evaluation fills every lane. Otherwise each
// lane goes through the single-point overload on its own.
void Harmonics::acceleration(const LanePacket* position, LanePacket* acceleration) const {
  if (radii_valid(position)) {
    groups::acceleration(columns(), position, acceleration);
    return;
  }
  for (int l = 0; l < 4; ++l) {
    const double point[3] = {position[0].lane[l], position[1].lane[l], position[2].lane[l]};
    // The parameter named acceleration hides the member function, so the call needs this-> to
    // reach the single-point overload.
    const Eigen::Vector3d a = this->acceleration(point);
    for (int k = 0; k < 3; ++k) acceleration[k].lane[l] = a[k];
  }
}

void Harmonics::acceleration_with_jacobian(const double* position, double* acceleration,
                                           double* jacobian) const {
  // An order-2 jet gives both outputs at once. The Jacobian is copied as nine entries in the
  // column-major order (element (i, j) at i + 3 j) that the other overloads read it in.
  const AccelerationJacobian<double> r(
      potential_jet<2>(columns(), position[0], position[1], position[2]));
  for (int i = 0; i < 3; ++i) acceleration[i] = r.acceleration[i];
  for (int e = 0; e < 9; ++e) jacobian[e] = r.jacobian[e];
}

void Harmonics::acceleration_with_jacobian(const double* position,
                                           const VectorView<double>& acceleration,
                                           double* jacobian) const {
  acceleration_with_jacobian(position, acceleration.data, jacobian);
}

void Harmonics::acceleration_with_jacobian(const VectorView<const double>& position,
                                           const VectorView<double>& acceleration,
                                           const MatrixView& jacobian) const {
  // The results are evaluated into local arrays first, then copied into the views element by
  // element.
  double a[3];
  double J[9];
  acceleration_with_jacobian(position.data, a, J);
  for (int i = 0; i < 3; ++i) acceleration[i] = a[i];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) jacobian(i, j) = J[i + 3 * j];
}

void Harmonics::acceleration_with_jacobian(const LanePacket* position, LanePacket* acceleration,
                                           const LaneMatrixView& jacobian) const {
  if (radii_valid(position)) {
    LanePacket a[3], J[9];
    groups::acceleration_with_jacobian(columns(), position, a, J);
    for (int k = 0; k < 3; ++k) acceleration[k] = a[k];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) jacobian(i, j) = J[i + 3 * j];
    return;
  }
  for (int l = 0; l < 4; ++l) {
    const LanePacket px = position[0], py = position[1], pz = position[2];
    const double point[3] = {px.lane[l], py.lane[l], pz.lane[l]};
    // The buffers are zeroed before the single-point call fills them.
    double a[3] = {};
    double J[9] = {};
    acceleration_with_jacobian(point, a, J);
    for (int k = 0; k < 3; ++k) acceleration[k].lane[l] = a[k];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) jacobian(i, j).lane[l] = J[i + 3 * j];
  }
}

}  // namespace velmaris
