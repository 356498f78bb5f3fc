#include "harmonics_model.hpp"

#include <utility>

namespace velmaris {

std::shared_ptr<GenericFunction::Concept> make_function_model(Harmonics field) {
  return std::make_shared<GenericFunctionModel>(std::move(field));
}

GenericFunction make_generic_function(const Harmonics& field) {
  return GenericFunction(make_function_model(Harmonics(field)));
}

void clone_to_constraint(const Harmonics& field, ASSET::ConstraintInterface& out) {
  out.model = std::make_shared<ConstraintModel>(Harmonics(field));
}

void clone_to_function(const Harmonics& field, ASSET::GFTE<-1, -1>& out) {
  out.model = make_function_model(Harmonics(field));
}

}  // namespace velmaris
