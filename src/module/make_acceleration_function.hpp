#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "harmonics_model.hpp"

namespace velmaris {

// Validates the field and wraps a copy of it in a new vector function whose
// setup has run. The matrices are taken by value so the converted arrays are
// moved in, not copied.
GenericFunction make_acceleration_function(Eigen::MatrixXd C, Eigen::MatrixXd S,
                                           std::int32_t degree, std::int32_t order);

}  // namespace velmaris
