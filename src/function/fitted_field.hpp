#pragma once
// A fitted field as a model holds it: the FittedPotential and the memory it
// views, the file's mapping (mapped_file.hpp) and copies of the small layer
// arrays. The memory is shared, read-only, by every copy (a model's clones),
// and freed, the file unmapped, with the last one; copying takes no copy of
// the coefficients.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "fitted/fitted_potential.hpp"
#include "mapped_file.hpp"

namespace velmaris {

// Where the fit's arrays are and what the fit was made from, as the file's
// header gives them; positions in reference radii, GM = 1.
struct FittedFieldSource {
  std::string path;                  // a fitted-field file
  std::int64_t coefficients_offset;  // bytes from the file's start, float64 in C order
  std::int32_t p;                    // Chebyshev degree per coordinate
  std::int64_t cell_count;
  std::vector<double> layer_s;
  std::vector<std::int64_t> layer_cells;
  std::vector<std::int64_t> layer_first_cell;
  std::int32_t exact_degree;         // the series kept exact inside the shell
  Eigen::MatrixXd C, S;              // the truncated model the fit was made from
  std::int32_t degree, order;
};

class FittedField {
 public:
  // Throws std::invalid_argument for arguments that do not fit together or
  // with the file's size, FileMappingError for a file that cannot be mapped.
  explicit FittedField(FittedFieldSource source);

  const FittedPotential& potential() const { return potential_; }

  template <int Order>
  FieldOutputs<Order, double> evaluate_point(const double* position,
                                             const double* multipliers = nullptr) const {
    return potential_.evaluate_point<Order>(position, multipliers);
  }

  template <class Points>
  void evaluate_points(Points& points, std::int32_t first, std::int32_t last) const {
    potential_.evaluate_points(points, first, last);
  }

 private:
  struct Memory {
    MappedFile file;
    std::vector<double> layer_s;
    std::vector<std::int64_t> layer_cells;
    std::vector<std::int64_t> layer_first_cell;
  };

  static std::shared_ptr<const Memory> map_memory(FittedFieldSource& source);
  FittedField(Harmonics full, FittedFieldSource& source);

  std::shared_ptr<const Memory> memory_;
  FittedPotential potential_;
};

inline const char* held_type_name(const FittedField&) {
  return "struct velmaris::FittedPotential";
}

}  // namespace velmaris
