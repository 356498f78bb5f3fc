#pragma once
// One group evaluation, written once for every instruction set: the group's
// packets loaded into registers, the potential jet (potential_jet.hpp), its
// outputs read (jet_readout.hpp) and stored back as packets into `outputs`,
// the values of a FieldOutputs<Order, packet> (field_outputs.hpp). The
// register type T names its packet (Lane<T>::Packet); Q is the layout of V
// and W when it is not the pair of registers (potential_jet.hpp).

#include "field_columns.hpp"
#include "field_outputs.hpp"
#include "jet_readout.hpp"
#include "kernel_namespace.hpp"
#include "potential_jet.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int Order, class T, class Q = void, class Packet = typename Lane<T>::Packet>
void evaluate_packets(const FieldColumns& field, const Packet* position,
                      const Packet* multipliers, Packet* outputs) {
  using L = Lane<T>;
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
