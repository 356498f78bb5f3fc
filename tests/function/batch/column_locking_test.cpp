// Which column mutexes the KKT operations take, and when. The test thread
// holds mutexes while an operation runs on another thread, and watches what
// the operation has added so far by reading under the column's own mutex.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"
#include "operation_thread.hpp"

namespace velmaris_test {
namespace {

struct LockCase {
  Op op;
  bool jacobian_unlocked;
};

std::string lock_case_name(const testing::TestParamInfo<LockCase>& info) {
  return std::string(op_name(info.param.op)) +
         (info.param.jacobian_unlocked ? "_JacobianUnlocked" : "_Locked");
}

std::vector<LockCase> all_lock_cases() {
  std::vector<LockCase> cases;
  for (Op op : kkt_ops)
    for (bool unlocked : {false, true}) cases.push_back({op, unlocked});
  return cases;
}

// One point reading variables 4, 1, 7 (not contiguous). Their columns are
// guarded by mutexes 2, 0 and 1 of three.
struct OnePoint {
  Harmonics field;
  Models models;
  Batch b;

  OnePoint() : field(make_field()), models(make_models(field)) {
    b.X = {0, 1.5, 0, 0, -0.75, 0, 0, 2.25};
    b.L = {0.5, -1.25, 2.0};
    b.points = {PointLayout{{4, 1, 7}, {2, 0, 1}, 2, 2, 0, 0}};
    b.lock_index = {-1, 0, -1, -1, 2, -1, -1, 1};
    b.mutex_count = 3;
    b.value_size = 3;
  }

  static Harmonics make_field() {
    Rng rng(401);
    return random_field(rng, 6, 6);
  }

  std::int32_t column_mutex(int c) const { return b.lock_index[b.points[0].inputs[c]]; }

  // Stored position of entry `e` of the fifteen.
  std::int32_t position_of(const Workspace& w, int e) const {
    return w.system.locations[w.record.kkt_starts[0] + e];
  }

  double value_at(const Workspace& w, int e) const {
    return w.system.kkt.valuePtr()[position_of(w, e)];
  }

  void expect_complete(const Workspace& w, Op op) const {
    const std::vector<PointReference> refs = references(models.dense(), b);
    Workspace fresh = make_workspace(models.solver(), b);
    expect_kkt_values(w.system.kkt, expected_kkt(fresh.system.kkt, b, refs, kkt_terms_of(op)));
  }
};

// Entries of column c: Hessian at offsets (0, 1, 2), (6, 7), (11); Jacobian
// at 3 + (0, 1, 2), 8 + ..., 12 + ....
constexpr int first_hessian[3] = {0, 6, 11};
constexpr int first_jacobian[3] = {3, 8, 12};

class ColumnLocking : public testing::TestWithParam<LockCase> {};

INSTANTIATE_TEST_SUITE_P(KktOperations, ColumnLocking, testing::ValuesIn(all_lock_cases()),
                         lock_case_name);

// Operation 5 always needs the column's mutex for its Hessian entries, and
// operations 3 and 4 need it for their Jacobian entries unless the caller
// has switched that locking off; then they take no mutex at all.
TEST_P(ColumnLocking, NeedsColumnMutexExactlyWhenStated) {
  const LockCase c = GetParam();
  OnePoint one;
  Workspace w = make_workspace(one.models.solver(), one.b, c.jacobian_unlocked);
  const bool needs_locks = c.op == Op::value_gradient_jacobian_hessian || !c.jacobian_unlocked;

  HeldMutexes held;
  for (std::mutex& m : w.mutexes) held.hold(m);
  OperationThread run([&] { run_operation(one.models.solver(), c.op, one.b, w); });
  const bool finished = run.finishes_within(needs_locks ? blocked_check : generous_limit);
  held.release();
  run.join();
  EXPECT_EQ(finished, !needs_locks);
  one.expect_complete(w, c.op);
  expect_all_mutexes_free(w.mutexes);
}

// Operations that lock at least one kind of entry.
class ColumnByColumn : public testing::TestWithParam<LockCase> {};

std::vector<LockCase> locking_cases() {
  std::vector<LockCase> cases;
  for (const LockCase& c : all_lock_cases())
    if (c.op == Op::value_gradient_jacobian_hessian || !c.jacobian_unlocked) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LockingOperations, ColumnByColumn, testing::ValuesIn(locking_cases()),
                         lock_case_name);

// With the mutex of column 1 held by the test, a locking operation adds
// column 0 and then waits: column 0's entries written under its own lock are
// visible under that lock, and nothing of columns 1 and 2 is added until the
// test lets go. Column 0's Jacobian entries are read under the lock only
// when they are locked; the thread sanitizer flags the read otherwise.
TEST_P(ColumnByColumn, AddsOneColumnPerLock) {
  const LockCase c = GetParam();
  const bool hessian = c.op == Op::value_gradient_jacobian_hessian;
  OnePoint one;
  Workspace w = make_workspace(one.models.solver(), one.b, c.jacobian_unlocked);
  std::mutex& column0 = w.mutexes[one.column_mutex(0)];
  std::mutex& column1 = w.mutexes[one.column_mutex(1)];

  HeldMutexes held;
  held.hold(column1);
  OperationThread run([&] { run_operation(one.models.solver(), c.op, one.b, w); });

  // The entry of column 0 written last under its lock.
  const int watched = c.jacobian_unlocked ? first_hessian[0] + 2 : first_jacobian[0] + 2;
  const bool column0_added = OperationThread::eventually(
      [&] {
        std::lock_guard<std::mutex> guard(column0);
        return one.value_at(w, watched) != 0.0;
      },
      generous_limit);
  EXPECT_TRUE(column0_added);
  EXPECT_FALSE(run.finishes_within(blocked_check));
  if (column0_added) {
    std::lock_guard<std::mutex> guard(column0);
    for (int e = 0; e < 6; ++e) {
      const bool added_under_lock = e < 3 ? hessian : !c.jacobian_unlocked;
      if (added_under_lock) {
        EXPECT_NE(one.value_at(w, e), 0.0) << "entry " << e;
      }
    }
  }
  for (int e = 6; e < 15; ++e) EXPECT_EQ(one.value_at(w, e), 0.0) << "entry " << e;

  held.release();
  run.join();
  one.expect_complete(w, c.op);
  expect_all_mutexes_free(w.mutexes);
}

// A column whose lock index is -1 is written without any mutex, whatever the
// operation and the Jacobian flag.
TEST_P(ColumnLocking, LockIndexMinusOneTakesNoMutex) {
  const LockCase c = GetParam();
  OnePoint one;
  one.b.lock_index.assign(one.b.X.size(), -1);
  Workspace w = make_workspace(one.models.solver(), one.b, c.jacobian_unlocked);

  HeldMutexes held;
  for (std::mutex& m : w.mutexes) held.hold(m);
  OperationThread run([&] { run_operation(one.models.solver(), c.op, one.b, w); });
  const bool finished = run.finishes_within(generous_limit);
  held.release();
  run.join();
  EXPECT_TRUE(finished);
  one.expect_complete(w, c.op);
}

// Two inputs naming one variable, or two variables sharing one mutex: the
// mutex is taken and released once per column. A std::mutex taken twice by
// one thread never returns, so finishing at all shows it; the stored value
// that several entries share receives each of them.
TEST_P(ColumnLocking, SameMutexForTwoColumnsIsTakenOneColumnAtATime) {
  const LockCase c = GetParam();
  struct Layout {
    Index3 inputs;
    std::vector<std::int32_t> lock_index;
  };
  const Layout layouts[] = {
      {{4, 4, 7}, {-1, 0, -1, -1, 2, -1, -1, 1}},  // one variable twice
      {{7, 4, 7}, {-1, 0, -1, -1, 2, -1, -1, 1}},  // inputs 0 and 2 alike
      {{4, 1, 7}, {-1, 1, -1, -1, 1, -1, -1, 1}},  // three columns, one mutex
      {{1, 1, 1}, {-1, 0, -1, -1, 2, -1, -1, 1}},  // all three the same
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << "inputs " << layout.inputs[0] << " " << layout.inputs[1]
                                    << " " << layout.inputs[2]);
    OnePoint one;
    one.b.points[0].inputs = layout.inputs;
    one.b.lock_index = layout.lock_index;
    Workspace w = make_workspace(one.models.solver(), one.b, c.jacobian_unlocked);
    OperationThread run([&] { run_operation(one.models.solver(), c.op, one.b, w); });
    run.join();
    one.expect_complete(w, c.op);
    expect_all_mutexes_free(w.mutexes);
  }
}

}  // namespace
}  // namespace velmaris_test
