#pragma once
// One spherical-harmonic gravity field: fully normalised coefficients and the
// truncation of the sum, validated once at construction, and the one face of
// the evaluations: one point, four points in lanes, or any run of points
// through the group runner (point_groups.hpp).

#include <cstdint>

#include <Eigen/Core>

#include "argument_records.hpp"
#include "field_columns.hpp"
#include "point_groups.hpp"

namespace velmaris {

struct Harmonics {
  bool held_flag = false;  // stored for the toolkit; never read here
  Eigen::MatrixXd C;       // cosine coefficients, (degree n, order m) at row n, column m
  Eigen::MatrixXd S;       // sine coefficients, laid out like C
  std::int32_t degree = 0;
  std::int32_t order = 0;

  // Takes the matrices by value so that callers can move them in.
  // Throws std::invalid_argument when the field is not valid.
  Harmonics(Eigen::MatrixXd C, Eigen::MatrixXd S, std::int32_t degree, std::int32_t order);

  // The coefficients as the recursion reads them.
  FieldColumns columns() const { return {C.data(), S.data(), C.rows(), degree, order}; }

  Harmonics(const Harmonics&) = default;
  Harmonics& operator=(const Harmonics&) = default;
  // Moving leaves the source with empty matrices.
  Harmonics(Harmonics&& other) noexcept;
  Harmonics& operator=(Harmonics&& other) noexcept;

  // One evaluation in two forms: one point, three doubles in and out with
  // matrices of nine column-major; and four points, one per lane of the
  // packets, through the group runner. One point's outputs are overwritten
  // only once its evaluation has succeeded; a failing lane leaves the lanes
  // before it written and the rest untouched. A rejected position throws
  // std::invalid_argument.

  // The acceleration: the gradient of the potential (order-1 jets).
  Eigen::Vector3d acceleration(const double* position) const;
  void acceleration(const LanePacket* position, LanePacket* acceleration) const;

  // The acceleration and its Jacobian (order-2 jets).
  void acceleration_with_jacobian(const double* position, double* acceleration,
                                  double* jacobian) const;
  void acceleration_with_jacobian(const LanePacket* position, LanePacket* acceleration,
                                  const LaneMatrixView& jacobian) const;

  // The acceleration, its Jacobian, and the adjoint gradient and adjoint
  // Hessian for the multipliers (order-3 jets).
  void acceleration_with_adjoints(const double* position, double* acceleration, double* jacobian,
                                  double* adjoint_gradient, double* adjoint_hessian,
                                  const double* multipliers) const;
  void acceleration_with_adjoints(const LanePacket* position, LanePacket* acceleration,
                                  const LaneMatrixView& jacobian, LanePacket* adjoint_gradient,
                                  const LaneMatrixView& adjoint_hessian,
                                  const LanePacket* multipliers) const;

  // Points first .. last - 1 of `points`, as the group runner describes them
  // (point_groups.hpp).
  template <class Points>
  void evaluate_points(Points& points, std::int32_t first, std::int32_t last) const {
    run_point_groups(columns(), points, first, last);
  }
};

}  // namespace velmaris
