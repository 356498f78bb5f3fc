/*
 * Defines the _asset module, registering VectorFunction, then kkt_evaluate.
 */
#include "standin_bindings.hpp"

PYBIND11_MODULE(_asset, m) {
  asset_standin::register_vector_function(m);
  asset_standin::register_kkt_evaluate(m);
}
