#pragma once
// One spherical-harmonic gravity field: fully normalised coefficients and the
// truncation of the sum, validated once at construction, and the one face of
// the evaluations: one point, or any run of points through the group runner
// (group_runner.hpp).

#include <cstdint>

#include <Eigen/Core>

#include "evaluation/field_outputs.hpp"
#include "evaluation/group_evaluation.hpp"
#include "evaluation/group_runner.hpp"
#include "recursion/field_columns.hpp"

namespace velmaris {

struct Harmonics {
  Eigen::MatrixXd C;  // cosine coefficients, (degree n, order m) at row n, column m
  Eigen::MatrixXd S;  // sine coefficients, laid out like C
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

  // The field's two evaluations. The order of the jets, 1, 2 or 3, names
  // the outputs (field_outputs.hpp); a rejected position throws
  // std::invalid_argument.

  // One point: three doubles of position and, at order 3 only, of
  // multipliers.
  template <int Order>
  FieldOutputs<Order, double> evaluate_point(const double* position,
                                             const double* multipliers = nullptr) const {
    FieldOutputs<Order, double> outputs;
    velmaris::evaluate_point<Order>(columns(), position, multipliers, outputs.values);
    return outputs;
  }

  // Points first .. last - 1 of `points` at the order Points::order, as the
  // group runner describes them (group_runner.hpp); a rejected point ends the
  // run once the caller's fail has seen it.
  template <class Points>
  void evaluate_points(Points& points, std::int32_t first, std::int32_t last) const {
    run_groups(columns(), points, first, last);
  }
};

}  // namespace velmaris
