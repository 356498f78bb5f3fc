// fill_kkt_pattern and kkt_entries_per_point through the solver interface.

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixtures.hpp"

namespace velmaris_test {
namespace {

using Entry = std::pair<std::int32_t, std::int32_t>;  // (row, column)

class KktPattern : public testing::TestWithParam<ModelKind> {
 protected:
  KktPattern() : models_(make_models(field(), GetParam())) {}
  const SolverConcept& solver() const { return models_.solver(); }

  static Harmonics field() {
    Rng rng(301);
    return random_field(rng, 3, 3);
  }

  Models models_;
};

INSTANTIATE_TEST_SUITE_P(BothModels, KktPattern,
                         testing::Values(ModelKind::function, ModelKind::constraint),
                         model_kind_name);

// Three points with distinct numbers everywhere, one of them not contiguous.
std::vector<PointLayout> three_points() {
  return {
      PointLayout{{10, 11, 12}, {0, 1, 2}, 1, 1, 0, 0},
      PointLayout{{31, 5, 17}, {8, 6, 7}, 2, 2, 3, 3},
      PointLayout{{40, 41, 42}, {3, 4, 5}, 1, 1, 6, 6},
  };
}

struct Filled {
  std::vector<std::int32_t> rows;
  std::vector<std::int32_t> columns;
  std::int32_t counter;
};

constexpr std::int32_t unwritten = -99;

Filled fill(const SolverConcept& solver, BatchIndexRecord& record, std::int32_t counter,
            std::int32_t row_offset, bool jacobian, bool hessian, std::size_t capacity) {
  Filled f{std::vector<std::int32_t>(capacity, unwritten),
           std::vector<std::int32_t>(capacity, unwritten), counter};
  solver.fill_kkt_pattern({f.rows.data(), static_cast<std::int64_t>(capacity)},
                          {f.columns.data(), static_cast<std::int64_t>(capacity)}, f.counter,
                          row_offset, jacobian, hessian, record);
  return f;
}

TEST_P(KktPattern, EntriesPerPoint) {
  EXPECT_EQ(solver().kkt_entries_per_point(false, false), 0);
  EXPECT_EQ(solver().kkt_entries_per_point(true, false), 9);
  EXPECT_EQ(solver().kkt_entries_per_point(false, true), 6);
  EXPECT_EQ(solver().kkt_entries_per_point(true, true), 15);
}

// P = 2 from counter 10: the second point starts at 25, the counter ends at
// 40, and entry 13 (offset 3 of point 0) is the first Jacobian entry.
TEST_P(KktPattern, TwoPointsFromCounterTen) {
  const std::int32_t a = 100;
  std::vector<PointLayout> points = three_points();
  points.pop_back();
  BatchIndexRecord record = make_record(points);
  const Filled f = fill(solver(), record, 10, a, true, true, 45);

  ASSERT_EQ(record.kkt_starts.size(), 2);
  EXPECT_EQ(record.kkt_starts[0], 10);
  EXPECT_EQ(record.kkt_starts[1], 25);
  EXPECT_EQ(f.counter, 40);
  EXPECT_EQ(Entry(f.rows[13], f.columns[13]), Entry(a + 0, 10));  // (a + m_0, in_0)
  // Point 1 (inputs 31, 5, 17; multipliers 8, 6, 7), written out by hand.
  const std::vector<Entry> point1 = {
      {31, 31},    {5, 31},     {17, 31},    {a + 8, 31}, {a + 6, 31},
      {a + 7, 31}, {5, 5},      {17, 5},     {a + 8, 5},  {a + 6, 5},
      {a + 7, 5},  {17, 17},    {a + 8, 17}, {a + 6, 17}, {a + 7, 17},
  };
  for (int e = 0; e < 15; ++e)
    EXPECT_EQ(Entry(f.rows[25 + e], f.columns[25 + e]), point1[e]) << "entry " << e;
  for (int e : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 40, 41, 42, 43, 44}) {
    EXPECT_EQ(f.rows[e], unwritten);
    EXPECT_EQ(f.columns[e], unwritten);
  }
}

// Every combination of the two flags against the layout of a point: with
// both, the fifteen entries in order; with one, that one's entries in the
// same relative order; with neither, nothing and every start the same.
TEST_P(KktPattern, EveryFlagCombination) {
  const std::int32_t a = 1000, start = 7;
  const std::vector<PointLayout> points = three_points();
  for (bool jacobian : {false, true}) {
    for (bool hessian : {false, true}) {
      SCOPED_TRACE(testing::Message() << "jacobian " << jacobian << " hessian " << hessian);
      std::vector<Entry> expected;
      std::vector<std::int32_t> starts;
      for (const PointLayout& point : points) {
        starts.push_back(start + static_cast<std::int32_t>(expected.size()));
        for (const EntryOf& entry : kkt_layout)
          if (entry.hessian ? hessian : jacobian)
            expected.push_back(entry_position(point, entry, a));
      }
      BatchIndexRecord record = make_record(points);
      const Filled f = fill(solver(), record, start, a, jacobian, hessian, start + 45 + 5);

      EXPECT_EQ(solver().kkt_entries_per_point(jacobian, hessian) * 3,
                static_cast<std::int32_t>(expected.size()));
      EXPECT_EQ(f.counter, start + static_cast<std::int32_t>(expected.size()));
      ASSERT_EQ(record.kkt_starts.size(), 3);
      for (int p = 0; p < 3; ++p) EXPECT_EQ(record.kkt_starts[p], starts[p]);
      for (std::size_t e = 0; e < f.rows.size(); ++e) {
        const bool written = e >= std::size_t(start) && e < start + expected.size();
        const Entry want = written ? expected[e - start] : Entry(unwritten, unwritten);
        EXPECT_EQ(Entry(f.rows[e], f.columns[e]), want) << "entry " << e;
      }
    }
  }
}

// The starts table keeps its storage when its size already fits and is
// replaced otherwise; with no points it ends empty and nothing is written.
TEST_P(KktPattern, StartsTableIsReplacedOnlyWhenItsSizeDiffers) {
  const std::vector<PointLayout> points = three_points();

  BatchIndexRecord same = make_record(points);
  same.kkt_starts.setConstant(3, 555);
  const std::int32_t* storage = same.kkt_starts.data();
  fill(solver(), same, 0, 0, true, true, 45);
  EXPECT_EQ(same.kkt_starts.data(), storage);
  EXPECT_EQ(same.kkt_starts, (Eigen::Matrix<std::int32_t, 3, 1>(0, 15, 30)));

  for (Eigen::Index old_size : {1, 8}) {
    BatchIndexRecord other = make_record(points);
    other.kkt_starts.setConstant(old_size, 555);
    fill(solver(), other, 4, 0, false, true, 22);
    EXPECT_EQ(other.kkt_starts, (Eigen::Matrix<std::int32_t, 3, 1>(4, 10, 16)));
  }

  for (std::int32_t count : {0, -4}) {
    SCOPED_TRACE(testing::Message() << "point count " << count);
    BatchIndexRecord empty;
    empty.point_count = count;
    empty.kkt_starts.setConstant(5, 555);
    const Filled f = fill(solver(), empty, 12, 0, true, true, 20);
    EXPECT_EQ(empty.kkt_starts.size(), 0);
    EXPECT_EQ(f.counter, 12);
    for (std::size_t e = 0; e < f.rows.size(); ++e) {
      EXPECT_EQ(f.rows[e], unwritten);
      EXPECT_EQ(f.columns[e], unwritten);
    }
  }
}

// The row offset is added in 32-bit arithmetic, wrapping past the top.
TEST_P(KktPattern, RowOffsetAddsIn32Bits) {
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  const std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
  BatchIndexRecord record = make_record({PointLayout{{0, 1, 2}, {0, 1, 2}, 1, 1, 0, 0}});
  const Filled f = fill(solver(), record, 0, top - 1, true, false, 9);
  EXPECT_EQ(f.rows[0], top - 1);
  EXPECT_EQ(f.rows[1], top);
  EXPECT_EQ(f.rows[2], bottom);

  const Filled g = fill(solver(), record, 0, -5, true, false, 9);
  EXPECT_EQ(g.rows[0], -5);
  EXPECT_EQ(g.rows[2], -3);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMARIS_UNDER_SANITIZER 1
#endif

// When the starts table cannot be allocated, the allocation failure leaves
// the pattern operation before any entry is written, and the table is empty.
// Runs in a child process whose address space is capped below the 8 GB that
// the largest point count asks for.
TEST_P(KktPattern, FailedAllocationLeavesStartsEmpty) {
#ifdef VELMARIS_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizer run times reserve more address space than the cap allows";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto child = [this] {
    const rlimit cap{rlim_t(2) << 30, rlim_t(2) << 30};
    if (setrlimit(RLIMIT_AS, &cap) != 0) std::exit(2);
    BatchIndexRecord record;
    record.point_count = std::numeric_limits<std::int32_t>::max();
    record.kkt_starts.setConstant(4, 555);
    std::int32_t rows[1] = {unwritten}, columns[1] = {unwritten};
    std::int32_t counter = 0;
    try {
      solver().fill_kkt_pattern({rows, 1}, {columns, 1}, counter, 0, true, true, record);
    } catch (const std::bad_alloc&) {
      const bool clean = record.kkt_starts.size() == 0 && record.kkt_starts.data() == nullptr &&
                         counter == 0 && rows[0] == unwritten && columns[0] == unwritten;
      std::exit(clean ? 0 : 1);
    }
    std::exit(4);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace velmaris_test
