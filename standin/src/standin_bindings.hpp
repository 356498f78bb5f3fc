#pragma once

#include <pybind11/pybind11.h>

#include "asset_abi/generic_function.hpp"

namespace asset_standin {

using GenericFunction = ASSET::GenericFunction<-1, -1>;

void register_vector_function(pybind11::module_& m);
void register_kkt_evaluate(pybind11::module_& m);

// The model behind a function; a function without one cannot be used.
const GenericFunction::Concept& model_of(const GenericFunction& f);

}  // namespace asset_standin
