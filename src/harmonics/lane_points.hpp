#pragma once
// Four points in the lanes of the caller's packets, as the group runner reads
// and writes them (point_groups.hpp): point p is lane p of the position and,
// at order 3, of the multipliers; its outputs of order Order
// (field_outputs.hpp) go to lane p of the output records, vectors of three
// packets and matrices of packets through their views. A failing lane is left
// untouched, so a failure leaves the lanes before it written and the rest as
// they were.
//
//   LanePoints<2> points{position, nullptr, acceleration, jacobian};
//   field.evaluate_points(points, 0, LanePacket::width);

#include <cstdint>

#include "argument_records.hpp"
#include "field_outputs.hpp"
#include "packets.hpp"

namespace velmaris {

template <int Order>
struct LanePoints {
  static constexpr int order = Order;

  const LanePacket* position;
  const LanePacket* multipliers;  // read at order 3 only
  LanePacket* acceleration;
  // The outputs of higher orders, written at order 2 (the Jacobian) and 3.
  LaneMatrixView jacobian{};
  LanePacket* adjoint_gradient = nullptr;
  LaneMatrixView adjoint_hessian{};

  void read(std::int32_t p, double* x, double* lambda) const {
    for (int k = 0; k < 3; ++k) x[k] = position[k].lane[p];
    if (Order == 3)
      for (int k = 0; k < 3; ++k) lambda[k] = multipliers[k].lane[p];
  }

  void write(std::int32_t p, const FieldOutputs<Order, double>& out) const {
    write_vector(acceleration, p, out.acceleration());
    if constexpr (Order >= 2) write_matrix(jacobian, p, out.jacobian());
    if constexpr (Order == 3) {
      write_vector(adjoint_gradient, p, out.adjoint_gradient());
      write_matrix(adjoint_hessian, p, out.adjoint_hessian());
    }
  }

  void fail(std::int32_t) const {}

  // The four lanes at once (p is 0): the packets as they are.
  void read_group(std::int32_t, LanePacket* x, LanePacket* lambda) const {
    for (int k = 0; k < 3; ++k) x[k] = position[k];
    if (Order == 3)
      for (int k = 0; k < 3; ++k) lambda[k] = multipliers[k];
  }

  void write_group(std::int32_t, const FieldOutputs<Order, LanePacket>& out) const {
    for (int k = 0; k < 3; ++k) acceleration[k] = out.acceleration()[k];
    if constexpr (Order >= 2) copy_matrix(jacobian, out.jacobian());
    if constexpr (Order == 3) {
      for (int k = 0; k < 3; ++k) adjoint_gradient[k] = out.adjoint_gradient()[k];
      copy_matrix(adjoint_hessian, out.adjoint_hessian());
    }
  }

 private:
  static void write_vector(LanePacket* to, std::int32_t p, const double* from) {
    for (int k = 0; k < 3; ++k) to[k].lane[p] = from[k];
  }
  static void copy_matrix(const LaneMatrixView& to, const LanePacket* from) {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) to(i, j) = from[i + 3 * j];
  }
  // A column-major 3 x 3 matrix into lane p of a matrix of packets.
  static void write_matrix(const LaneMatrixView& to, std::int32_t p, const double* from) {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) to(i, j).lane[p] = from[i + 3 * j];
  }
};

}  // namespace velmaris
