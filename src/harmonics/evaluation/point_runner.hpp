#pragma once
// One point of a caller's points (group_runner.hpp describes them) through an
// evaluation of one point: read, evaluate, write, and on a throw the caller's
// fail sees the point before the exception goes on. Shared by every field
// that evaluates points one at a time.

#include <cstdint>

#include "evaluation/field_outputs.hpp"

namespace velmaris {

// evaluate(position, multipliers, outputs) fills the FieldOutputs of order
// Points::order; multipliers is null below order 3.
template <class Points, class Evaluate>
void run_point(Points& points, std::int32_t p, const Evaluate& evaluate) {
  constexpr int order = Points::order;
  double position[3], multipliers[3];
  points.read(p, position, multipliers);
  FieldOutputs<order, double> outputs;
  try {
    evaluate(position, order == 3 ? multipliers : nullptr, outputs);
  } catch (...) {
    points.fail(p);
    throw;
  }
  points.write(p, outputs);
}

}  // namespace velmaris
