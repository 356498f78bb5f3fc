/*
 * Builds the same solver-style batch as the benchmark does, but from a field the caller supplies
 * and with any point and thread count. It draws the states and multipliers and lays out one index
 * record per thread, each covering a consecutive share of points. It gathers all records' KKT
 * patterns into one pair of row and column arrays, then leaves the sparse matrix and the value
 * slot of each pattern entry to assemble_kkt.
 */
#include "batch_setup.hpp"

#include <random>
#include <utility>

#include <Eigen/Core>

#include "kkt_assembly.hpp"

namespace velmaris_bench {
namespace {

struct Point {
  std::int32_t inputs[3];
  std::int32_t contiguous;
};

}  // namespace

BatchSetup::BatchSetup(const velmaris::Harmonics& field, int point_count, int thread_count) {
  // Seeded from the field's degree, so thread counts 1 and 2 at one degree see identical states
  // and multipliers.
  std::mt19937_64 rng(7 + field.degree);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  model = velmaris::make_function_model(field);

  const int state_count = point_count;
  X.resize(6 * state_count);
  for (int s = 0; s < state_count; ++s) {
    Eigen::Vector3d r(unit(rng), unit(rng), unit(rng));
    r = (1.1 + 2.0 * (unit(rng) + 1.0)) * r.normalized();
    for (int k = 0; k < 3; ++k) X[6 * s + k] = r[k];
    for (int k = 3; k < 6; ++k) X[6 * s + k] = unit(rng);
  }
  L.resize(3 * point_count);
  for (double& l : L) l = unit(rng);
  FX.assign(3 * point_count, 0.0);
  AGX.assign(3 * point_count, 0.0);

  std::vector<Point> points(point_count);
  for (int p = 0; p < point_count; ++p) {
    const std::int32_t base = 6 * p;
    if (p % 8 == 7) {
      const std::int32_t other = 6 * ((p + point_count / 2) % point_count);
      points[p] = {{base, other + 1, base + 2}, 2};
    } else {
      points[p] = {{base, base + 1, base + 2}, 1};
    }
  }

  // Integer division: points beyond share * thread_count get no record, so point_count should
  // divide by thread_count.
  const int share = point_count / thread_count;
  std::vector<std::int32_t> rows(15 * point_count), columns(15 * point_count);
  std::int32_t counter = 0;
  for (int t = 0; t < thread_count; ++t) {
    ASSET::BatchIndexRecord record;
    record.point_count = share;
    record.input_indices.resize(3, share);
    record.multiplier_indices.resize(3, share);
    record.input_contiguous.resize(share);
    record.multiplier_contiguous.setOnes(share);
    record.output_offsets.resize(share);
    record.gradient_offsets.resize(share);
    for (int q = 0; q < share; ++q) {
      const int p = t * share + q;
      for (int k = 0; k < 3; ++k) {
        record.input_indices(k, q) = points[p].inputs[k];
        record.multiplier_indices(k, q) = 3 * p + k;
      }
      record.input_contiguous[q] = points[p].contiguous;
      record.output_offsets[q] = 3 * p;
      record.gradient_offsets[q] = 3 * p;
    }
    // counter is shared across records, so each thread's pattern entries follow the previous
    // thread's in one array.
    model->fill_kkt_pattern({rows.data(), 15 * point_count}, {columns.data(), 15 * point_count},
                            counter, static_cast<std::int32_t>(X.size()), true, true, record);
    records.push_back(std::move(record));
  }

  // The KKT side is X.size() + L.size(), with the multipliers after the variables.
  velmaris_test::KktSystem system = velmaris_test::assemble_kkt(
      rows, columns, counter, static_cast<std::int32_t>(X.size() + L.size()));
  kkt = std::move(system.kkt);
  locations = std::move(system.locations);

  // One mutex per variable column.
  lock_index.resize(X.size());
  for (std::size_t v = 0; v < X.size(); ++v) lock_index[v] = static_cast<std::int32_t>(v);
  // Variable v takes mutex v through the identity lock_index above.
  mutexes = ASSET::ColumnMutexes(X.size());
}

}  // namespace velmaris_bench
