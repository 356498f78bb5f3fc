#include "harmonics_model.hpp"

#include <utility>

namespace velmaris {

std::shared_ptr<GenericFunction::Concept> make_function_model(HeldField held) {
  return std::make_shared<GenericFunctionModel>(std::move(held));
}

std::shared_ptr<GenericFunction::Concept> make_function_model(Harmonics field) {
  return make_function_model(HeldField(std::move(field)));
}

GenericFunction make_generic_function(const Harmonics& field) {
  return GenericFunction(make_function_model(Harmonics(field)));
}

// A clone copies the held flag with the field.
void clone_to_constraint(const HeldField& held, ASSET::ConstraintInterface& out) {
  out.model = std::make_shared<ConstraintModel>(HeldField(held));
}

void clone_to_function(const HeldField& held, ASSET::GFTE<-1, -1>& out) {
  out.model = make_function_model(HeldField(held));
}

}  // namespace velmaris
