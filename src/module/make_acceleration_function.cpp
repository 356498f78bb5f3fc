/*
 * Builds a Harmonics field from the moved-in coefficient matrices and limits, then returns
 * make_generic_function's wrapping of it.
 */
#include "make_acceleration_function.hpp"

#include <utility>

namespace velmaris {

GenericFunction make_acceleration_function(Eigen::MatrixXd C, Eigen::MatrixXd S,
                                           std::int32_t degree, std::int32_t order) {
  const Harmonics field(std::move(C), std::move(S), degree, order);
  return make_generic_function(field);
}

}  // namespace velmaris
