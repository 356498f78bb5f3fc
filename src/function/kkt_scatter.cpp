#include "kkt_scatter.hpp"

#include <mutex>

#include "batch_gather.hpp"

namespace velmaris {
namespace {

// Where a point's entries sit among its fifteen KKT entries. Column c holds
// H(c..2, c) from hessian_offset[c], then J(0..2, c) from jacobian_offset[c].
constexpr int hessian_offset[3] = {0, 6, 11};
constexpr int jacobian_offset[3] = {3, 8, 12};

// `entries` points at the locations of one point's first KKT entry.
void add_jacobian_column(const KktTarget& kkt, const std::int32_t* entries, const double* J,
                         int c) {
  const std::int32_t* at = entries + jacobian_offset[c];
  kkt.values[at[0]] += J[3 * c];
  kkt.values[at[1]] += J[3 * c + 1];
  kkt.values[at[2]] += J[3 * c + 2];
}

void add_hessian_column(const KktTarget& kkt, const std::int32_t* entries, const double* H,
                        int c) {
  const std::int32_t* at = entries + hessian_offset[c];
  for (int r = c; r < 3; ++r) kkt.values[at[r - c]] += H[r + 3 * c];
}

// Lock index -1 marks a column the caller does not share between threads.
void lock_column(ColumnMutexes& mutexes, std::int32_t k) {
  if (k != -1) mutexes[k].lock();
}

void unlock_column(ColumnMutexes& mutexes, std::int32_t k) {
  if (k != -1) mutexes[k].unlock();
}

}  // namespace

void scatter_jacobian(const KktTarget& kkt, const BatchIndexRecord& record, std::int32_t p,
                      const double* J) {
  const std::int32_t* entries = kkt.locations + record.kkt_starts[p];
  if (record.jacobian_unlocked) {
    for (int c = 0; c < 3; ++c) add_jacobian_column(kkt, entries, J, c);
    return;
  }
  const std::int32_t* inputs = column_of(record.input_indices, p);
  for (int c = 0; c < 3; ++c) {
    const std::int32_t k = kkt.lock_index[inputs[c]];
    lock_column(kkt.mutexes, k);
    add_jacobian_column(kkt, entries, J, c);
    unlock_column(kkt.mutexes, k);
  }
}

void scatter_jacobian_and_hessian(const KktTarget& kkt, const BatchIndexRecord& record,
                                  std::int32_t p, const double* J, const double* H) {
  const std::int32_t* entries = kkt.locations + record.kkt_starts[p];
  const std::int32_t* inputs = column_of(record.input_indices, p);
  const bool unlocked = record.jacobian_unlocked;
  for (int c = 0; c < 3; ++c) {
    const std::int32_t k = kkt.lock_index[inputs[c]];
    lock_column(kkt.mutexes, k);
    add_hessian_column(kkt, entries, H, c);
    if (unlocked) unlock_column(kkt.mutexes, k);
    add_jacobian_column(kkt, entries, J, c);
    if (!unlocked) unlock_column(kkt.mutexes, k);
  }
}

}  // namespace velmaris
