#pragma once
// Four points in the lanes of the toolkit's lane arrays, as the group runner
// reads and writes them (evaluation/group_runner.hpp): point p is lane p of
// the position and, at order 3, of the multipliers; its outputs of order
// Order (evaluation/field_outputs.hpp) go to lane p of the output records,
// vectors of three lane arrays and matrices of lane arrays through their
// views. A failing lane is left untouched, so a failure leaves the lanes
// before it written and the rest as they were.
//
//   LanePoints<2> points{position, nullptr, acceleration, jacobian};
//   field.evaluate_points(points, 0, LaneArray<4>::width);

#include <cstdint>

#include "asset_abi/argument_records.hpp"
#include "evaluation/field_outputs.hpp"
#include "output_copies.hpp"
#include "registers/lane_arrays.hpp"

namespace velmaris {

template <int Order>
struct LanePoints {
  static constexpr int order = Order;

  const LaneArray<4>* position;
  const LaneArray<4>* multipliers;  // read at order 3 only
  LaneArray<4>* acceleration;
  // The outputs of higher orders, written at order 2 (the Jacobian) and 3.
  LaneMatrixView jacobian{};
  LaneArray<4>* adjoint_gradient = nullptr;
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

  // The four lanes at once (p is 0): the lane arrays as they are.
  void read_group(std::int32_t, LaneArray<4>* x, LaneArray<4>* lambda) const {
    for (int k = 0; k < 3; ++k) x[k] = position[k];
    if (Order == 3)
      for (int k = 0; k < 3; ++k) lambda[k] = multipliers[k];
  }

  void write_group(std::int32_t, const FieldOutputs<Order, LaneArray<4>>& out) const {
    copy_vector(out.acceleration(), acceleration);
    if constexpr (Order >= 2) copy_matrix(out.jacobian(), jacobian);
    if constexpr (Order == 3) {
      copy_vector(out.adjoint_gradient(), adjoint_gradient);
      copy_matrix(out.adjoint_hessian(), adjoint_hessian);
    }
  }

 private:
  static void write_vector(LaneArray<4>* to, std::int32_t p, const double* from) {
    for (int k = 0; k < 3; ++k) to[k].lane[p] = from[k];
  }
  // A column-major 3 x 3 matrix into lane p of a matrix of lane arrays.
  static void write_matrix(const LaneMatrixView& to, std::int32_t p, const double* from) {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) to(i, j).lane[p] = from[i + 3 * j];
  }
};

}  // namespace velmaris
