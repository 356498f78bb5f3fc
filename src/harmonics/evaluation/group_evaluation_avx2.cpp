// The one-point and four-point evaluations of group_evaluation.hpp, built for
// the baseline, AVX2 and FMA.

#include "evaluation/group_evaluation.hpp"

#include "evaluation/register_evaluation.hpp"

namespace velmaris {

// Builds the potential's jet of order Order at the position, then reads the outputs from it, using
// the multipliers at order 3 only. It then copies the values out as plain doubles.
template <int Order>
void evaluate_point(const FieldColumns& field, const double* position, const double* multipliers,
                    double* outputs) {
  const FieldOutputs<Order, double> values = read_outputs<Order>(
      potential_jet<Order>(field, position[0], position[1], position[2]), multipliers);
  for (int i = 0; i < values.size; ++i) outputs[i] = values.values[i];
}

// These three instances are the only ones the header's declaration can link to; an order without
// one fails at link time.
template void evaluate_point<1>(const FieldColumns&, const double*, const double*, double*);
template void evaluate_point<2>(const FieldColumns&, const double*, const double*, double*);
template void evaluate_point<3>(const FieldColumns&, const double*, const double*, double*);

namespace avx2 {

template <int Order>
void evaluate_group(const FieldColumns& field, const LaneArray<4>* position,
                    const LaneArray<4>* multipliers, LaneArray<4>* outputs) {
  // Four points, one per lane, in 256-bit registers, with the factor-table or plain columns that
  // the runner passes as `field`.
  evaluate_in_registers<Order, __m256d>(field, position, multipliers, outputs);
}

template void evaluate_group<1>(const FieldColumns&, const LaneArray<4>*, const LaneArray<4>*,
                                LaneArray<4>*);
template void evaluate_group<2>(const FieldColumns&, const LaneArray<4>*, const LaneArray<4>*,
                                LaneArray<4>*);
template void evaluate_group<3>(const FieldColumns&, const LaneArray<4>*, const LaneArray<4>*,
                                LaneArray<4>*);

}  // namespace avx2
}  // namespace velmaris
