#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "harmonics_model.hpp"

namespace velmaris {

// Maps the fitted-field file, checks the arguments against it and against
// each other, and wraps the fitted field in a new vector function whose setup
// has run. The layer arrays are copied; the coefficients stay in the mapping.
GenericFunction make_fitted_acceleration_function(
    std::string path, std::int64_t coefficients_offset, std::int32_t p, std::int64_t cell_count,
    std::vector<double> layer_s, std::vector<std::int64_t> layer_cells,
    std::vector<std::int64_t> layer_first_cell, std::int32_t exact_degree, Eigen::MatrixXd C,
    Eigen::MatrixXd S, std::int32_t degree, std::int32_t order);

}  // namespace velmaris
