#pragma once
// A fitted field for the tests of the vector-function object: random cell
// coefficients in a small layout (two layers between radii 1.2 and 2.5,
// p = 4), written into a file after a header of other bytes, as a
// fitted-field file holds them, over a random exact series. The same arrays
// stay in memory, where a FittedPotential viewing them directly is the
// reference for what the mapped field reads.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "field_fixtures.hpp"
#include "fitted_field.hpp"
#include "random_numbers.hpp"

namespace velmaris_test {

struct FittedFile {
  static constexpr std::int64_t offset = 192;  // bytes before the coefficients
  static constexpr std::int32_t p = 4;

  std::string path;
  std::vector<double> layer_s{1.0 / 1.2, 1.0 / 1.8, 1.0 / 2.5};
  std::vector<std::int64_t> layer_cells{2, 3};
  std::vector<std::int64_t> layer_first_cell{0, 6 * 2 * 2};
  std::vector<double> coefficients;
  velmaris::Harmonics full;

  FittedFile(Rng& rng, const std::string& name)
      : path(temporary_path(name)), full(random_field(rng, 8, 6, earth_like(1))) {
    const std::int64_t n = p + 1;
    coefficients.resize(static_cast<std::size_t>(cell_count() * n * n * n));
    // Decaying with the degrees, as a fit's are, so the residual is smooth.
    for (std::int64_t cell = 0; cell < cell_count(); ++cell)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
          for (int c = 0; c < n; ++c)
            coefficients[static_cast<std::size_t>(((cell * n + a) * n + b) * n + c)] =
                1e-6 * uniform(rng, -1.0, 1.0) / ((1.0 + a + b + c) * (1.0 + a + b + c));
    write();
  }
  FittedFile(const FittedFile&) = delete;
  FittedFile& operator=(const FittedFile&) = delete;
  ~FittedFile() { std::remove(path.c_str()); }

  std::int64_t cell_count() const { return 6 * (2 * 2 + 3 * 3); }

  static std::string temporary_path(const std::string& name) {
    return testing::TempDir() + "/" + name + "_" + std::to_string(getpid()) + ".vhfield";
  }

  // Header bytes, the coefficients, and trailing bytes, as a file ends with
  // other arrays and its checksum.
  void write() const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::vector<char> header(offset, 'h'), trailer(40, 't');
    out.write(header.data(), offset);
    out.write(reinterpret_cast<const char*>(coefficients.data()),
              static_cast<std::streamsize>(coefficients.size() * sizeof(double)));
    out.write(trailer.data(), static_cast<std::streamsize>(trailer.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }

  velmaris::FittedFieldSource source() const {
    return {path, offset, p, cell_count(), layer_s, layer_cells, layer_first_cell, 2,
            full.C, full.S, full.degree, full.order};
  }

  velmaris::FittedField field() const { return velmaris::FittedField(source()); }

  // The same fit over the arrays in memory.
  velmaris::FittedPotential in_memory() const {
    const velmaris::FittedCells cells{layer_s.data(),      layer_cells.data(),
                                      layer_first_cell.data(), 2,
                                      coefficients.data(), cell_count(), p};
    const Eigen::Index n = 3;
    return velmaris::FittedPotential(
        cells,
        velmaris::Harmonics(full.C.topLeftCorner(n, n), full.S.topLeftCorner(n, n), 2,
                            std::min(full.order, 2)),
        full);
  }
};

}  // namespace velmaris_test
