/*
 * Moves the exact series into a HeldField and builds its function model.
 */
#include "harmonics_model.hpp"

#include <utility>

namespace velmaris {

std::shared_ptr<GenericFunction::Concept> make_function_model(Harmonics field) {
  return make_function_model(HeldField(std::move(field)));
}

}  // namespace velmaris
