/*
 * Gathers every argument into one FittedFieldSource, moving the path, layer vectors and matrices
 * into it rather than copying them, constructs a FittedField from that source and returns
 * make_generic_function's wrapping of the field.
 */
#include "make_fitted_acceleration_function.hpp"

#include <utility>

#include "fitted_field.hpp"

namespace velmaris {

GenericFunction make_fitted_acceleration_function(
    std::string path, std::int64_t coefficients_offset, std::int32_t p, std::int64_t cell_count,
    std::vector<double> layer_s, std::vector<std::int64_t> layer_cells,
    std::vector<std::int64_t> layer_first_cell, std::int32_t exact_degree, Eigen::MatrixXd C,
    Eigen::MatrixXd S, std::int32_t degree, std::int32_t order) {
  // The braced list is positional, so its order must follow FittedFieldSource's members or
  // constructor exactly.
  const FittedField field(FittedFieldSource{
      std::move(path), coefficients_offset, p, cell_count, std::move(layer_s),
      std::move(layer_cells), std::move(layer_first_cell), exact_degree, std::move(C),
      std::move(S), degree, order});
  return make_generic_function(field);
}

}  // namespace velmaris
