/*
 * Makes a FittedField from its source in a set order: the arguments are checked and C and S moved
 * into the full series, then the file is mapped and sized against the coefficients, then the
 * FittedPotential is built over pointers into the shared Memory. The private constructor takes the
 * series as an argument so that checking and moving finish before map_memory moves the layer
 * arrays out of the source.
 */
#include "fitted_field.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmaris {
namespace {

void require(bool condition, const std::string& what) {
  if (!condition) throw std::invalid_argument("Invalid fitted field: " + what);
}

// What can be checked before the file is opened.
void check_arguments(const FittedFieldSource& a) {
  require(a.p >= 0 && a.p <= max_fit_degree,
          "p must be between 0 and " + std::to_string(max_fit_degree));
  require(a.cell_count >= 1, "cell_count must be positive");
  // Eight bytes is one float64, so the coefficients start on a float64 boundary counted from the
  // file's start.
  require(a.coefficients_offset >= 0 && a.coefficients_offset % 8 == 0,
          "coefficients_offset must be a non-negative multiple of 8");
  require(!a.layer_cells.empty(), "no layer");
  require(a.layer_s.size() == a.layer_cells.size() + 1,
          "layer_s must hold one bound more than layer_cells holds layers");
  require(a.layer_first_cell.size() == a.layer_cells.size(),
          "layer_first_cell must hold one entry per layer");
  require(a.exact_degree >= 2 && a.exact_degree <= a.degree,
          "exact_degree must be between 2 and degree");
}

// The exact part: the model's degrees up to exact_degree.
Harmonics exact_part(const Harmonics& full, std::int32_t exact_degree) {
  // Degrees 0 through exact_degree are kept, so exact_degree 4 takes the 5 by 5 corner of C and S,
  // and the order is clamped to exact_degree.
  const Eigen::Index n = exact_degree + 1;
  return Harmonics(full.C.topLeftCorner(n, n), full.S.topLeftCorner(n, n), exact_degree,
                   std::min(full.order, exact_degree));
}

Harmonics checked_series(FittedFieldSource& source) {
  check_arguments(source);
  return Harmonics(std::move(source.C), std::move(source.S), source.degree, source.order);
}

}  // namespace

// The arguments and the series are checked before the file is opened.
FittedField::FittedField(FittedFieldSource source)
    : FittedField(checked_series(source), source) {}

// memory_ is declared before potential_, so it is filled first and the pointers the potential
// receives into it are already valid.
FittedField::FittedField(Harmonics full, FittedFieldSource& source)
    : memory_(map_memory(source)),
      potential_(FittedCells{memory_->layer_s.data(), memory_->layer_cells.data(),
                             memory_->layer_first_cell.data(),
                             static_cast<std::int64_t>(memory_->layer_cells.size()),
                             reinterpret_cast<const double*>(memory_->file.data() +
                                                             source.coefficients_offset),
                             source.cell_count, source.p},
                 exact_part(full, source.exact_degree), full) {}

// The file mapped, its size checked against the coefficients, and the layer
// arrays moved beside it.
std::shared_ptr<const FittedField::Memory> FittedField::map_memory(FittedFieldSource& source) {
  MappedFile file(source.path);
  // (p + 1)^3 coefficients per cell: p = 7 gives 512 float64, 4096 bytes.
  const std::int64_t per_cell = std::int64_t(source.p + 1) * (source.p + 1) * (source.p + 1);
  const auto size = static_cast<std::int64_t>(file.size());
  // Dividing the bytes after the offset, rather than multiplying cell_count out, keeps the test
  // within int64; with p = 7, offset 64 and a 4160-byte file, one cell fits.
  require(source.coefficients_offset <= size &&
              source.cell_count <= (size - source.coefficients_offset) / 8 / per_cell,
          "the coefficients reach beyond the end of the file (" + std::to_string(size) +
              " bytes)");
  return std::make_shared<const Memory>(Memory{std::move(file), std::move(source.layer_s),
                                               std::move(source.layer_cells),
                                               std::move(source.layer_first_cell)});
}

}  // namespace velmaris
