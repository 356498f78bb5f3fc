// Under which lock each KKT entry is added. Every entry of one point lives on
// a page of its own that is made inaccessible before the operation runs; the
// first touch of an entry faults, and the fault handler notes whether the
// mutex of the entry's column is held at that moment, then opens the page and
// lets the addition go on. So the test sees the lock state at each addition
// itself, not only before and after the operation: a Jacobian entry added
// before its column's mutex is released, with the Jacobian locking switched
// off, shows up here as a locked addition.

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"

namespace velmaris_test {
namespace {

constexpr int entry_count = 15;

// Column of each of a point's fifteen entries, and whether it is a Hessian
// entry: column c holds H(c..2, c) and then J(0..2, c).
constexpr std::array<int, entry_count> column_of_entry = {0, 0, 0, 0, 0, 0, 1, 1,
                                                          1, 1, 1, 2, 2, 2, 2};
constexpr std::array<bool, entry_count> is_hessian_entry = {
    true, true, true, false, false, false, true, true, false, false, false, true, false, false,
    false};

// What the fault handler reads and records. One operation runs at a time, on
// the test's own thread, so plain fields suffice.
struct AdditionLog {
  char* first_page = nullptr;
  long page_size = 0;
  ColumnMutexes* mutexes = nullptr;
  std::array<std::int32_t, 3> column_mutex{};
  std::array<int, entry_count> additions{};
  std::array<bool, entry_count> locked{};
};

AdditionLog log_of_additions;
struct sigaction previous_handler;

void note_addition(int, siginfo_t* info, void*) {
  AdditionLog& log = log_of_additions;
  char* page = static_cast<char*>(info->si_addr);
  const long index = (page - log.first_page) / log.page_size;
  if (page < log.first_page || index >= entry_count) {
    sigaction(SIGSEGV, &previous_handler, nullptr);  // a real fault: let it crash
    return;
  }
  const std::int32_t k = log.column_mutex[column_of_entry[index]];
  // try_lock by the thread that holds the mutex fails, as it does for any
  // other holder; a free mutex is put back as it was.
  bool locked = false;
  if (k != -1) {
    std::mutex& m = (*log.mutexes)[k];
    locked = !m.try_lock();
    if (!locked) m.unlock();
  }
  ++log.additions[index];
  log.locked[index] = locked;
  mprotect(log.first_page + index * log.page_size, log.page_size, PROT_READ | PROT_WRITE);
}

class FaultHandler {
 public:
  FaultHandler() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = note_addition;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previous_handler);
  }
  ~FaultHandler() { sigaction(SIGSEGV, &previous_handler, nullptr); }
  FaultHandler(const FaultHandler&) = delete;
  FaultHandler& operator=(const FaultHandler&) = delete;
};

// One point reading variables 4, 1, 7, whose columns are guarded by mutexes
// 2, 0 and 1 (or by none), with its fifteen KKT entries a page apart.
struct PagedPoint {
  Harmonics field;
  Models models;
  std::vector<double> X = {0, 1.5, 0, 0, -0.75, 0, 0, 2.25};
  std::vector<double> L = {0.5, -1.25, 2.0};
  std::vector<double> FX = std::vector<double>(3);
  std::vector<double> AGX = std::vector<double>(3);
  std::vector<std::int32_t> lock_index = {-1, 0, -1, -1, 2, -1, -1, 1};
  ColumnMutexes mutexes = ColumnMutexes(3);
  BatchIndexRecord record;
  KktMatrix kkt;
  std::vector<std::int32_t> locations;
  long page_size = sysconf(_SC_PAGESIZE);
  char* first_page = nullptr;

  explicit PagedPoint(bool jacobian_unlocked)
      : field(make_field()),
        models(make_models(field)),
        record(make_record({PointLayout{{4, 1, 7}, {2, 0, 1}, 2, 2, 0, 0}}, jacobian_unlocked)) {
    record.kkt_starts.setZero(1);
    const long doubles_per_page = page_size / long(sizeof(double));
    const long value_count = (entry_count + 2) * doubles_per_page;
    std::vector<Eigen::Triplet<double, std::int32_t>> entries;
    for (long i = 0; i < value_count; ++i) entries.emplace_back(std::int32_t(i), 0, 0.0);
    kkt.resize(std::int32_t(value_count), 1);
    kkt.setFromTriplets(entries.begin(), entries.end());

    char* values = reinterpret_cast<char*>(kkt.valuePtr());
    const auto address = reinterpret_cast<std::uintptr_t>(values);
    first_page = values + (page_size - long(address % page_size)) % page_size;
    const long first_value = (first_page - values) / long(sizeof(double));
    for (int e = 0; e < entry_count; ++e)
      locations.push_back(std::int32_t(first_value + e * doubles_per_page));
  }

  static Harmonics make_field() {
    Rng rng(431);
    return random_field(rng, 5, 5);
  }

  // Runs `op` with every entry's page closed and returns the log.
  AdditionLog run(Op op) {
    AdditionLog& log = log_of_additions;
    log = AdditionLog{};
    log.first_page = first_page;
    log.page_size = page_size;
    log.mutexes = &mutexes;
    const std::int32_t inputs[3] = {4, 1, 7};
    for (int c = 0; c < 3; ++c) log.column_mutex[c] = lock_index[inputs[c]];

    FaultHandler handler;
    EXPECT_EQ(mprotect(first_page, entry_count * page_size, PROT_NONE), 0);
    run_kkt_operation(op);
    mprotect(first_page, entry_count * page_size, PROT_READ | PROT_WRITE);
    return log;
  }

  void run_kkt_operation(Op op) {
    const VectorView<const double> x{X.data(), std::int64_t(X.size())};
    const VectorView<const double> l{L.data(), 3};
    const VectorView<double> fx{FX.data(), 3};
    const VectorView<double> agx{AGX.data(), 3};
    const VectorView<const std::int32_t> at{locations.data(), std::int64_t(locations.size())};
    const VectorView<const std::int32_t> locks{lock_index.data(),
                                               std::int64_t(lock_index.size())};
    SolverConcept& solver = models.solver();
    switch (op) {
      case Op::value_jacobian:
        solver.batch_value_jacobian(x, fx, kkt, at, locks, mutexes, record);
        break;
      case Op::value_gradient_jacobian:
        solver.batch_value_gradient_jacobian(x, l, fx, agx, kkt, at, locks, mutexes, record);
        break;
      case Op::value_gradient_jacobian_hessian:
        solver.batch_value_gradient_jacobian_hessian(x, l, fx, agx, kkt, at, locks, mutexes,
                                                     record);
        break;
      default:
        FAIL() << "not a KKT operation";
    }
  }
};

struct ScopeCase {
  Op op;
  bool jacobian_unlocked;
  bool columns_shared;  // false: every lock index is -1
};

std::string scope_case_name(const testing::TestParamInfo<ScopeCase>& info) {
  return std::string(op_name(info.param.op)) +
         (info.param.jacobian_unlocked ? "_JacobianUnlocked" : "_Locked") +
         (info.param.columns_shared ? "" : "_NoLockIndex");
}

std::vector<ScopeCase> scope_cases() {
  std::vector<ScopeCase> cases;
  for (Op op : kkt_ops)
    for (bool unlocked : {false, true})
      for (bool shared : {true, false}) cases.push_back({op, unlocked, shared});
  return cases;
}

class LockScope : public testing::TestWithParam<ScopeCase> {};

INSTANTIATE_TEST_SUITE_P(KktOperations, LockScope, testing::ValuesIn(scope_cases()),
                         scope_case_name);

// Hessian entries go in under their column's mutex; Jacobian entries under it
// unless the caller switched their locking off, and then strictly after its
// release. Each entry is added once; operations without a Hessian add none.
TEST_P(LockScope, EachEntryIsAddedUnderExactlyTheStatedLock) {
  const ScopeCase c = GetParam();
  PagedPoint point(c.jacobian_unlocked);
  if (!c.columns_shared) point.lock_index.assign(point.lock_index.size(), -1);
  const AdditionLog log = point.run(c.op);

  const bool with_hessian = c.op == Op::value_gradient_jacobian_hessian;
  for (int e = 0; e < entry_count; ++e) {
    SCOPED_TRACE(testing::Message() << "entry " << e << " of column " << column_of_entry[e]);
    const bool added = !is_hessian_entry[e] || with_hessian;
    EXPECT_EQ(log.additions[e], added ? 1 : 0);
    if (!added) continue;
    const bool under_lock =
        c.columns_shared && (is_hessian_entry[e] || !c.jacobian_unlocked);
    EXPECT_EQ(log.locked[e], under_lock);
  }
  expect_all_mutexes_free(point.mutexes);
}

}  // namespace
}  // namespace velmaris_test
