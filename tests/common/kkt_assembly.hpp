#pragma once
// The one assembly of a KKT matrix from a batch's pattern, as the solver does
// it: every (row, column) of the pattern stored once, repeated pairs sharing
// one value, and each pattern entry's position in the value array.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/SparseCore>

#include "asset_abi/argument_records.hpp"
#include "asset_abi/asset_records.hpp"

namespace velmaris_test {

struct KktSystem {
  ASSET::KktMatrix kkt;
  std::vector<std::int32_t> locations;  // by pattern entry

  velmaris::VectorView<const std::int32_t> location_view() const {
    return {locations.data(), static_cast<std::int64_t>(locations.size())};
  }
};

// Position of (row, column) in the value array of a compressed matrix, or -1
// when it is not stored.
inline std::int32_t stored_position(const ASSET::KktMatrix& kkt, std::int32_t row,
                                    std::int32_t column) {
  const std::int32_t* inner = kkt.innerIndexPtr();
  const std::int32_t* begin = inner + kkt.outerIndexPtr()[column];
  const std::int32_t* end = inner + kkt.outerIndexPtr()[column + 1];
  const std::int32_t* at = std::lower_bound(begin, end, row);
  return at != end && *at == row ? static_cast<std::int32_t>(at - inner) : -1;
}

// The first `count` entries of the pattern (rows[e], columns[e]) in a square
// matrix of `dimension`; stored values start at initial(k).
template <class Initial>
KktSystem assemble_kkt(const std::vector<std::int32_t>& rows,
                       const std::vector<std::int32_t>& columns, std::size_t count,
                       std::int32_t dimension, Initial initial) {
  std::vector<Eigen::Triplet<double, std::int32_t>> triplets;
  for (std::size_t e = 0; e < count; ++e) triplets.emplace_back(rows[e], columns[e], 0.0);
  KktSystem system;
  system.kkt.resize(dimension, dimension);
  system.kkt.setFromTriplets(triplets.begin(), triplets.end());
  system.kkt.makeCompressed();
  for (std::int32_t k = 0; k < system.kkt.nonZeros(); ++k) system.kkt.valuePtr()[k] = initial(k);
  system.locations.resize(count);
  for (std::size_t e = 0; e < count; ++e)
    system.locations[e] = stored_position(system.kkt, rows[e], columns[e]);
  return system;
}

inline KktSystem assemble_kkt(const std::vector<std::int32_t>& rows,
                              const std::vector<std::int32_t>& columns, std::size_t count,
                              std::int32_t dimension) {
  return assemble_kkt(rows, columns, count, dimension, [](std::int32_t) { return 0.0; });
}

}  // namespace velmaris_test
