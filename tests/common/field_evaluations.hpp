/*
 * Wraps the two evaluation routes of `velmaris::Harmonics` so that tests can compare them. The
 * single-point overloads call `evaluate_point` at orders 1 to 3 and copy the results out. The lane
 * overloads pack the caller's arrays into a `LanePoints` of the same order and run
 * `evaluate_points` over one full group. Each order adds outputs: acceleration, then the 3x3
 * Jacobian, then the adjoint gradient and Hessian from the multipliers.
 */
#pragma once
// The field's evaluations with each output in an array of the test's own, as
// the tests compare them: one point through Harmonics::evaluate_point, four
// points in lanes through the group runner (lane_points.hpp). Outputs are
// written only as the field writes them, so a rejected position leaves them
// untouched.

#include <Eigen/Core>

#include "evaluation/harmonics.hpp"
#include "lane_points.hpp"

namespace velmaris_test {

// Plain element-by-element copy; callers pass 3 for vectors and 9 for flattened 3x3 matrices.
inline void copy_out(const double* from, double* to, int n) {
  for (int i = 0; i < n; ++i) to[i] = from[i];
}

inline Eigen::Vector3d acceleration(const velmaris::Harmonics& field, const double* position) {
  const auto out = field.evaluate_point<1>(position);
  return {out.acceleration()[0], out.acceleration()[1], out.acceleration()[2]};
}

inline void acceleration_with_jacobian(const velmaris::Harmonics& field, const double* position,
                                       double* acceleration, double* jacobian) {
  // The copies run only after `evaluate_point` returns, so a throw from it skips all of them.
  const auto out = field.evaluate_point<2>(position);
  copy_out(out.acceleration(), acceleration, 3);
  copy_out(out.jacobian(), jacobian, 9);
}

inline void acceleration_with_adjoints(const velmaris::Harmonics& field, const double* position,
                                       double* acceleration, double* jacobian,
                                       double* adjoint_gradient, double* adjoint_hessian,
                                       const double* multipliers) {
  // Only the order-3 call takes the multipliers.
  const auto out = field.evaluate_point<3>(position, multipliers);
  copy_out(out.acceleration(), acceleration, 3);
  copy_out(out.jacobian(), jacobian, 9);
  copy_out(out.adjoint_gradient(), adjoint_gradient, 3);
  copy_out(out.adjoint_hessian(), adjoint_hessian, 9);
}

inline void acceleration(const velmaris::Harmonics& field, const velmaris::LaneArray<4>* position,
                         velmaris::LaneArray<4>* acceleration) {
  // The second slot holds the multipliers; orders 1 and 2 need none and pass nullptr.
  velmaris::LanePoints<1> points{position, nullptr, acceleration};
  // Evaluates lanes 0 up to width, so every lane of the four-lane arrays is covered in one call.
  field.evaluate_points(points, 0, velmaris::LaneArray<4>::width);
}

inline void acceleration_with_jacobian(const velmaris::Harmonics& field,
                                       const velmaris::LaneArray<4>* position,
                                       velmaris::LaneArray<4>* acceleration,
                                       const velmaris::LaneMatrixView& jacobian) {
  velmaris::LanePoints<2> points{position, nullptr, acceleration, jacobian};
  field.evaluate_points(points, 0, velmaris::LaneArray<4>::width);
}

inline void acceleration_with_adjoints(const velmaris::Harmonics& field,
                                       const velmaris::LaneArray<4>* position,
                                       velmaris::LaneArray<4>* acceleration,
                                       const velmaris::LaneMatrixView& jacobian,
                                       velmaris::LaneArray<4>* adjoint_gradient,
                                       const velmaris::LaneMatrixView& adjoint_hessian,
                                       const velmaris::LaneArray<4>* multipliers) {
  // The slots run position, multipliers, then the outputs in order of rising derivative.
  velmaris::LanePoints<3> points{position,         multipliers,    acceleration, jacobian,
                                 adjoint_gradient, adjoint_hessian};
  field.evaluate_points(points, 0, velmaris::LaneArray<4>::width);
}

}  // namespace velmaris_test
