#pragma once
// One group evaluation, written once for every instruction set: the group's
// lane arrays loaded into registers, the potential jet
// (recursion/potential_jet.hpp), its outputs read (jet_readout.hpp) and
// stored back as lane arrays into `outputs`, the values of a
// FieldOutputs<Order, lane array> (field_outputs.hpp). The register type T
// names its lane array (RegisterTraits<T>::Array); Q is the layout of V and W
// when it is not the pair of registers (recursion/potential_jet.hpp).

#include "evaluation/field_outputs.hpp"
#include "evaluation/jet_readout.hpp"
#include "recursion/field_columns.hpp"
#include "recursion/potential_jet.hpp"
#include "registers/kernel_namespace.hpp"
#include "registers/registers_avx2.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int Order, class T, class Q = void, class Array = typename RegisterTraits<T>::Array>
void evaluate_in_registers(const FieldColumns& field, const Array* position,
                           const Array* multipliers, Array* outputs) {
  using L = RegisterTraits<T>;
  T lambda[3];
  if constexpr (Order == 3)
    for (int k = 0; k < 3; ++k) lambda[k] = L::load(multipliers[k]);
  const FieldOutputs<Order, T> values = read_outputs<Order>(
      potential_jet<Order, Q>(field, L::load(position[0]), L::load(position[1]),
                              L::load(position[2])),
      lambda);
  for (int i = 0; i < values.size; ++i) L::store(outputs[i], values.values[i]);
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
