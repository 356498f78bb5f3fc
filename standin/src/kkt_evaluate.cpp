// asset_asrl.kkt_evaluate: a small solver driver. It lays P points out as a
// solver would (point p reads variables 3p..3p+2 and multipliers 3p..3p+2),
// asks the function for its KKT pattern, assembles the sparse KKT matrix from
// it and fills it from several threads under per-column locks.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>

#include "standin_bindings.hpp"

namespace py = pybind11;

namespace asset_standin {
namespace {

using Points = Eigen::Matrix<double, Eigen::Dynamic, 3, Eigen::RowMajor>;
using IndexVector = std::vector<std::int32_t>;

// Point p: inputs and multipliers 3p..3p+2, values and gradients at 3p.
ASSET::BatchIndexRecord point_record(std::int32_t first, std::int32_t count, bool unlocked) {
  ASSET::BatchIndexRecord record;
  record.point_count = count;
  record.jacobian_unlocked = unlocked;
  // Column p holds the three variable indices of point first + p, so they are global even within
  // one thread's share: for first = 2, column 0 is 6, 7, 8.
  record.input_indices.resize(3, count);
  for (std::int32_t p = 0; p < count; ++p)
    for (int k = 0; k < 3; ++k) record.input_indices(k, p) = 3 * (first + p) + k;
  record.multiplier_indices = record.input_indices;
  record.input_contiguous.setOnes(count);
  record.multiplier_contiguous.setOnes(count);
  // Row 0 holds 3 * (first + p) for each point; transposed, it becomes the column of output
  // offsets.
  record.output_offsets = record.input_indices.row(0).transpose();
  record.gradient_offsets = record.output_offsets;
  return record;
}

// Position of every pattern entry in the compressed matrix's value array.
IndexVector locate_entries(const ASSET::KktMatrix& kkt, const IndexVector& rows,
                           const IndexVector& columns) {
  IndexVector locations(rows.size());
  const std::int32_t* outer = kkt.outerIndexPtr();
  const std::int32_t* inner = kkt.innerIndexPtr();
  for (std::size_t e = 0; e < rows.size(); ++e) {
    // Column c's row indices lie in inner[outer[c]] up to inner[outer[c + 1]] and are sorted after
    // setFromTriplets, so lower_bound finds the entry's slot; subtracting inner gives its position
    // in the whole value array, not within the column. Every pattern entry is present because the
    // matrix was built from the same pairs.
    const std::int32_t* begin = inner + outer[columns[e]];
    const std::int32_t* end = inner + outer[columns[e] + 1];
    locations[e] = static_cast<std::int32_t>(std::lower_bound(begin, end, rows[e]) - inner);
  }
  return locations;
}

py::tuple kkt_evaluate(const GenericFunction& f, const Points& X, const Points& L, int threads,
                       bool jacobian_unlocked) {
  // model_of throws invalid_argument for a function without a model, before any argument is
  // checked.
  const auto& model = model_of(f);
  if (L.rows() != X.rows()) throw std::invalid_argument("X and L must have the same number of rows");
  if (threads < 1) throw std::invalid_argument("threads must be at least 1");
  // With at most 2^27 = 134217728 points, 3P is 402653184 and the KKT size 2 * 3P is 805306368,
  // still below 2^31, so the int32 indices cannot overflow.
  if (X.rows() > (1 << 27)) throw std::invalid_argument("too many points");
  const auto P = static_cast<std::int32_t>(X.rows());
  const std::int32_t variables = 3 * P;

  ASSET::BatchIndexRecord record = point_record(0, P, jacobian_unlocked);
  // The pattern has Jacobian and Hessian parts for every point. fill_kkt_pattern writes all rows
  // and columns and advances counter, and record's kkt_starts is only read after this call, so the
  // call is what fills it.
  const std::int32_t per_point = model.kkt_entries_per_point(true, true);
  IndexVector rows(static_cast<std::size_t>(per_point) * P), columns(rows.size());
  std::int32_t counter = 0;
  model.fill_kkt_pattern({rows.data(), static_cast<std::int64_t>(rows.size())},
                         {columns.data(), static_cast<std::int64_t>(columns.size())}, counter,
                         variables, true, true, record);

  std::vector<Eigen::Triplet<double, std::int32_t>> triplets;
  triplets.reserve(rows.size());
  for (std::size_t e = 0; e < rows.size(); ++e) triplets.emplace_back(rows[e], columns[e], 0.0);
  // Variables and multipliers together give a square matrix of size 2 * 3P. setFromTriplets sums
  // duplicate pairs into one stored zero entry, so the structure is fixed before any thread writes
  // values.
  ASSET::KktMatrix kkt(2 * variables, 2 * variables);
  kkt.setFromTriplets(triplets.begin(), triplets.end());
  const IndexVector locations = locate_entries(kkt, rows, columns);

  // Column v is guarded by mutex v: the lock index is the identity over the 3P variable columns.
  IndexVector lock_index(variables);
  for (std::int32_t v = 0; v < variables; ++v) lock_index[v] = v;
  ASSET::ColumnMutexes mutexes(static_cast<std::size_t>(variables));

  Eigen::VectorXd values = Eigen::VectorXd::Zero(variables);
  Eigen::VectorXd gradients = Eigen::VectorXd::Zero(variables);
  const ASSET::VectorView<const double> x{X.data(), variables}, l{L.data(), variables};
  const ASSET::VectorView<double> fx{values.data(), variables}, agx{gradients.data(), variables};
  const ASSET::VectorView<const std::int32_t> kkt_locations{
      locations.data(), static_cast<std::int64_t>(locations.size())};
  const ASSET::VectorView<const std::int32_t> column_locks{lock_index.data(), variables};

  // Each thread takes a contiguous share of the points, with its own record.
  const std::int32_t shares = std::max(1, std::min<std::int32_t>(threads, P));
  std::vector<ASSET::BatchIndexRecord> records;
  for (std::int32_t s = 0; s < shares; ++s) {
    // The product is formed in 64 bits because P * s can reach about 2^54.
    const std::int32_t first = static_cast<std::int32_t>(std::int64_t(P) * s / shares);
    const std::int32_t last = static_cast<std::int32_t>(std::int64_t(P) * (s + 1) / shares);
    ASSET::BatchIndexRecord share = point_record(first, last - first, jacobian_unlocked);
    // Each share reads its points' starting positions from the full record's kkt_starts.
    share.kkt_starts = record.kkt_starts.segment(first, last - first);
    records.push_back(std::move(share));
  }
  // All shares write into the same kkt, values and gradients. The column mutexes serialise writes
  // to the matrix, and each point's values and gradients sit at their own offset 3p.
  auto run = [&](const ASSET::BatchIndexRecord& share) {
    model.batch_value_gradient_jacobian_hessian(x, l, fx, agx, kkt, kkt_locations, column_locks,
                                                mutexes, share);
  };

  {
    // The GIL stays released until this block closes, so no Python object is touched here; the
    // result arrays are built only after the block.
    py::gil_scoped_release unlocked_python;
    std::vector<std::exception_ptr> failures(records.size());
    std::vector<std::thread> workers;
    // Share 0 runs on the calling thread and every other share gets its own thread.
    for (std::size_t s = 1; s < records.size(); ++s) {
      workers.emplace_back([&, s] {
        try {
          run(records[s]);
        } catch (...) {
          // An exception cannot leave its thread, so each is stored under its share's index and
          // rethrown after the joins; the lowest-numbered failing share is the one reported.
          failures[s] = std::current_exception();
        }
      });
    }
    try {
      if (!records.empty()) run(records[0]);
    } catch (...) {
      failures[0] = std::current_exception();
    }
    // Every thread is joined before any rethrow, so no worker is still using locals that unwinding
    // would destroy.
    for (auto& worker : workers) worker.join();
    for (const auto& failure : failures)
      if (failure) std::rethrow_exception(failure);
  }

  // Entries are read column by column, so the three arrays come out in the order of the compressed
  // storage.
  const Eigen::Index stored = kkt.nonZeros();
  py::array_t<std::int32_t> kkt_rows(stored), kkt_columns(stored);
  py::array_t<double> kkt_values(stored);
  auto r = kkt_rows.mutable_unchecked<1>();
  auto c = kkt_columns.mutable_unchecked<1>();
  auto v = kkt_values.mutable_unchecked<1>();
  Eigen::Index k = 0;
  for (Eigen::Index column = 0; column < kkt.outerSize(); ++column) {
    for (ASSET::KktMatrix::InnerIterator it(kkt, column); it; ++it, ++k) {
      r(k) = it.row();
      c(k) = it.col();
      v(k) = it.value();
    }
  }
  // values holds point p's outputs at 3p..3p+2, so a P by 3 row-major map reshapes it without
  // reordering; assigning to Points copies it out of the buffer.
  const Points value_rows = Eigen::Map<const Points>(values.data(), P, 3);
  const Points gradient_rows = Eigen::Map<const Points>(gradients.data(), P, 3);
  return py::make_tuple(value_rows, gradient_rows, py::make_tuple(kkt_rows, kkt_columns, kkt_values));
}

}  // namespace

// threads defaults to 1, which runs every point on the calling thread.
void register_kkt_evaluate(py::module_& m) {
  m.def("kkt_evaluate", &kkt_evaluate, py::arg("f"), py::arg("X"), py::arg("L"),
        py::arg("threads") = 1, py::arg("jacobian_unlocked") = false);
}

}  // namespace asset_standin
