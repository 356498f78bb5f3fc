#pragma once
// Batches laid out the way the solver lays them out, the KKT matrix assembled
// from their pattern, and single-point references from the dense interface.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <gtest/gtest.h>

#include "harmonics_model.hpp"
#include "kkt_assembly.hpp"
#include "random_field.hpp"
#include "random_numbers.hpp"

namespace velmaris_test {

using ASSET::BatchIndexRecord;
using ASSET::ColumnMutexes;
using ASSET::KktMatrix;
using velmaris::Harmonics;
using velmaris::MatrixView;
using velmaris::VectorView;
using Index3 = std::array<std::int32_t, 3>;
using velmaris_test::Rng;
using SolverConcept = ASSET::SolverConstraintSpec::Concept;
using DenseConcept = ASSET::DenseFunctionSpec<-1, -1>::Concept;

using velmaris_test::random_field;
using velmaris_test::uniform;
using velmaris_test::uniform_int;

// ---------------------------------------------------------------------------
// The model under test, reached only through the toolkit's interfaces.

enum class ModelKind { function, constraint };

inline const char* model_kind_name(const testing::TestParamInfo<ModelKind>& info) {
  return info.param == ModelKind::function ? "GenericFunction" : "ConstraintInterface";
}

struct Models {
  std::shared_ptr<ASSET::GenericFunction<-1, -1>::Concept> function;
  ASSET::ConstraintInterface constraint;
  SolverConcept* solver_ = nullptr;

  SolverConcept& solver() const { return *solver_; }
  // Single-point references always come from the GenericFunction model.
  const DenseConcept& dense() const { return *function; }
};

// Around either field a model holds: the exact series or a fitted field.
template <class Field>
Models make_models(const Field& field, ModelKind kind = ModelKind::function) {
  Models m;
  m.function = velmaris::make_function_model(velmaris::HeldFieldOf<Field>(field));
  if (kind == ModelKind::constraint) {
    m.function->clone_to_constraint(m.constraint);
    m.solver_ = m.constraint.model.get();
  } else {
    m.solver_ = m.function.get();
  }
  return m;
}

// ---------------------------------------------------------------------------
// Batch layout.

struct PointLayout {
  Index3 inputs{};       // input_indices column
  Index3 multipliers{};  // multiplier_indices column
  std::int32_t input_contiguous = 1;
  std::int32_t multiplier_contiguous = 1;
  std::int32_t output_offset = 0;
  std::int32_t gradient_offset = 0;
};

inline BatchIndexRecord make_record(const std::vector<PointLayout>& points,
                                    bool jacobian_unlocked = false) {
  const auto P = static_cast<Eigen::Index>(points.size());
  BatchIndexRecord record;
  record.reserved0 = 0x5a5a5a5a5a5a5a5a;  // unread by the module
  record.point_count = static_cast<std::int32_t>(P);
  record.jacobian_unlocked = jacobian_unlocked;
  record.input_indices.resize(3, P);
  record.multiplier_indices.resize(3, P);
  record.input_contiguous.resize(P);
  record.multiplier_contiguous.resize(P);
  record.output_offsets.resize(P);
  record.gradient_offsets.resize(P);
  for (Eigen::Index p = 0; p < P; ++p) {
    const PointLayout& point = points[p];
    for (int r = 0; r < 3; ++r) {
      record.input_indices(r, p) = point.inputs[r];
      record.multiplier_indices(r, p) = point.multipliers[r];
    }
    record.input_contiguous[p] = point.input_contiguous;
    record.multiplier_contiguous[p] = point.multiplier_contiguous;
    record.output_offsets[p] = point.output_offset;
    record.gradient_offsets[p] = point.gradient_offset;
  }
  return record;
}

// Everything the solver owns for one batch, except the KKT matrix.
struct Batch {
  std::vector<double> X;  // variables: blocks of (x, y, z, vx, vy, vz)
  std::vector<double> L;  // multipliers, three per point
  std::vector<PointLayout> points;
  std::vector<std::int32_t> lock_index;  // per variable; -1 where one point reads it
  std::int32_t mutex_count = 0;
  std::int32_t value_size = 0;  // length of the value and adjoint-gradient vectors

  std::int32_t variable_count() const { return static_cast<std::int32_t>(X.size()); }
  std::int32_t constraint_count() const { return static_cast<std::int32_t>(L.size()); }
  // KKT rows: the variables, then the constraints.
  std::int32_t kkt_dimension() const { return variable_count() + constraint_count(); }
  std::int32_t row_offset() const { return variable_count(); }

  Eigen::Vector3d position(std::size_t p) const {
    const Index3& in = points[p].inputs;
    return {X[in[0]], X[in[1]], X[in[2]]};
  }
  Eigen::Vector3d multipliers(std::size_t p) const {
    const Index3& m = points[p].multipliers;
    return {L[m[0]], L[m[1]], L[m[2]]};
  }
};

struct BatchShape {
  int point_count = 500;
  int max_uses = 2;               // points that may read one ordinary variable
  int hub_count = 0;              // variables read by a large share of the points
  double duplicate_share = 0.0;   // points that name one variable twice
  std::int32_t mutex_count = 61;  // shared columns map onto this many mutexes
};

// Points read their positions from state blocks: most read a whole block in
// order (contiguous), others reuse a block another point reads, and the rest
// mix variables of several blocks in any order (not contiguous). Every
// coordinate has magnitude at least 0.6, so any mix stays away from the
// origin. Constraint numbers, value offsets and gradient offsets follow three
// independent permutations of the points.
inline Batch make_batch(Rng& rng, const BatchShape& shape) {
  Batch b;
  std::vector<int> uses;
  std::vector<bool> is_hub;
  const auto new_block = [&]() {
    const auto base = static_cast<std::int32_t>(b.X.size());
    for (int k = 0; k < 3; ++k)
      b.X.push_back((uniform_int(rng, 0, 1) ? 1.0 : -1.0) * uniform(rng, 0.6, 3.0));
    for (int k = 0; k < 3; ++k) b.X.push_back(uniform(rng, -1.0, 1.0));
    uses.resize(b.X.size(), 0);
    is_hub.resize(b.X.size(), false);
    return base;
  };
  const auto free_variable = [&](const std::vector<std::int32_t>& taken) -> std::int32_t {
    for (int attempt = 0; attempt < 20 && !b.X.empty(); ++attempt) {
      const auto block = uniform_int(rng, 0, static_cast<int>(b.X.size() / 6) - 1);
      const std::int32_t v = 6 * block + uniform_int(rng, 0, 2);
      if (!is_hub[v] && uses[v] < shape.max_uses &&
          std::find(taken.begin(), taken.end(), v) == taken.end())
        return v;
    }
    return new_block();
  };

  std::vector<std::int32_t> hubs;
  for (int h = 0; h < shape.hub_count; ++h) {
    const std::int32_t base = new_block();
    hubs.push_back(base);
    is_hub[base] = true;
  }

  const int P = shape.point_count;
  const auto permutation = [&]() {
    std::vector<std::int32_t> order(P);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    return order;
  };
  const std::vector<std::int32_t> constraint_block = permutation();
  const std::vector<std::int32_t> value_slot = permutation();
  const std::vector<std::int32_t> gradient_slot = permutation();

  for (int p = 0; p < P; ++p) {
    PointLayout point;
    // Shares of the kinds of point, cumulative.
    const double hub_end = hubs.empty() ? 0.0 : 0.25;
    const double duplicate_end = hub_end + shape.duplicate_share;
    const double block_end = duplicate_end + 0.3;
    const double mixed_end = block_end + 0.25;
    const double kind = uniform(rng, 0.0, 1.0);
    if (kind < hub_end) {
      // A hub with two other variables, in shuffled order.
      std::vector<std::int32_t> v = {hubs[uniform_int(rng, 0, shape.hub_count - 1)]};
      v.push_back(free_variable(v));
      v.push_back(free_variable(v));
      std::shuffle(v.begin(), v.end(), rng);
      point.inputs = {v[0], v[1], v[2]};
      point.input_contiguous = 2;
    } else if (kind < duplicate_end) {
      const std::int32_t v = free_variable({});
      const std::int32_t w = free_variable({v});
      point.inputs = uniform_int(rng, 0, 1) ? Index3{v, v, w} : Index3{w, v, v};
      point.input_contiguous = 2;
    } else if (kind < block_end) {
      // Reuse a block when all three of its positions are still free.
      std::int32_t base = -1;
      if (!b.X.empty() && uniform_int(rng, 0, 2) == 0) {
        const std::int32_t other = 6 * uniform_int(rng, 0, static_cast<int>(b.X.size() / 6) - 1);
        if (!is_hub[other] && uses[other] < shape.max_uses &&
            uses[other + 1] < shape.max_uses && uses[other + 2] < shape.max_uses)
          base = other;
      }
      if (base < 0) base = new_block();
      point.inputs = {base, base + 1, base + 2};
      point.input_contiguous = 1;
    } else if (kind < mixed_end) {
      // Mixed: one or two variables of other blocks, the rest fresh.
      std::vector<std::int32_t> v = {free_variable({})};
      if (uniform_int(rng, 0, 1)) v.push_back(free_variable(v));
      const std::int32_t fresh = new_block();
      for (int k = 0; v.size() < 3; ++k) v.push_back(fresh + k);
      std::shuffle(v.begin(), v.end(), rng);
      point.inputs = {v[0], v[1], v[2]};
      point.input_contiguous = uniform_int(rng, 0, 3) == 0 ? 0 : 2;
    } else {
      const std::int32_t base = new_block();
      point.inputs = {base, base + 1, base + 2};
      point.input_contiguous = 1;
    }
    for (std::int32_t v : point.inputs) ++uses[v];
    // Count a variable named twice once.
    if (point.inputs[0] == point.inputs[1] || point.inputs[1] == point.inputs[2])
      --uses[point.inputs[1]];

    const std::int32_t m0 = 3 * constraint_block[p];
    if (uniform_int(rng, 0, 9) < 3) {
      Index3 m = {m0, m0 + 1, m0 + 2};
      while (m[0] == m0 && m[1] == m0 + 1) std::shuffle(m.begin(), m.end(), rng);
      point.multipliers = m;
      point.multiplier_contiguous = 2;
    } else {
      point.multipliers = {m0, m0 + 1, m0 + 2};
      point.multiplier_contiguous = 1;
    }
    point.output_offset = 3 * value_slot[p];
    point.gradient_offset = 3 * gradient_slot[p];
    b.points.push_back(point);
  }

  b.L.resize(3 * static_cast<std::size_t>(P));
  for (double& l : b.L) l = uniform(rng, -2.0, 2.0);
  b.value_size = 3 * P;
  b.mutex_count = shape.mutex_count;
  b.lock_index.assign(b.X.size(), -1);
  for (std::size_t v = 0; v < b.X.size(); ++v)
    if (uses[v] > 1) b.lock_index[v] = static_cast<std::int32_t>((5 * v + 1) % shape.mutex_count);
  return b;
}

// Moves `point` onto three new variables at the origin, where the radius test fails.
inline void place_at_origin(Batch& b, int point) {
  const auto base = static_cast<std::int32_t>(b.X.size());
  for (int k = 0; k < 3; ++k) {
    b.X.push_back(0.0);
    b.lock_index.push_back(-1);
  }
  b.points[point].inputs = {base, base + 1, base + 2};
  b.points[point].input_contiguous = 1;
}

// What a batch holds, so that a test can insist on the layouts it means to
// cover.
struct BatchMix {
  int non_contiguous_inputs = 0;
  int non_contiguous_multipliers = 0;
  int shared_variables = 0;  // read by more than one point
};

inline BatchMix mix_of(const Batch& b) {
  BatchMix mix;
  std::map<std::int32_t, int> readers;
  for (const PointLayout& point : b.points) {
    mix.non_contiguous_inputs += point.input_contiguous != 1;
    mix.non_contiguous_multipliers += point.multiplier_contiguous != 1;
    for (int c = 0; c < 3; ++c)
      if (c == 0 || point.inputs[c] != point.inputs[c - 1]) ++readers[point.inputs[c]];
  }
  for (const auto& [v, count] : readers) mix.shared_variables += count > 1;
  return mix;
}

// ---------------------------------------------------------------------------
// Pattern and KKT matrix.

struct Pattern {
  std::vector<std::int32_t> rows;
  std::vector<std::int32_t> columns;
};

// Appends the pattern of `record` through the solver interface, as the solver
// does for each of its batches in turn.
inline void append_pattern(const SolverConcept& solver, BatchIndexRecord& record,
                           std::int32_t row_offset, Pattern& pattern, std::int32_t& counter) {
  const std::size_t needed =
      static_cast<std::size_t>(counter) + 15 * static_cast<std::size_t>(record.point_count);
  if (pattern.rows.size() < needed) {
    pattern.rows.resize(needed, -1);
    pattern.columns.resize(needed, -1);
  }
  solver.fill_kkt_pattern({pattern.rows.data(), static_cast<std::int64_t>(pattern.rows.size())},
                          {pattern.columns.data(),
                           static_cast<std::int64_t>(pattern.columns.size())},
                          counter, row_offset, true, true, record);
}

using velmaris_test::KktSystem;

// The matrix holds every (row, column) of the pattern once; repeated pairs
// share one stored value. Stored values start at `initial(k)`.
template <class Initial>
KktSystem assemble_kkt(const Pattern& pattern, std::int32_t dimension, Initial initial) {
  KktSystem system = velmaris_test::assemble_kkt(pattern.rows, pattern.columns,
                                                 pattern.rows.size(), dimension, initial);
  for (std::size_t e = 0; e < pattern.rows.size(); ++e)
    EXPECT_GE(system.locations[e], 0)
        << "(" << pattern.rows[e] << ", " << pattern.columns[e] << ") is not stored";
  return system;
}

inline KktSystem assemble_kkt(const Pattern& pattern, std::int32_t dimension) {
  return assemble_kkt(pattern, dimension, [](std::int32_t) { return 0.0; });
}

// ---------------------------------------------------------------------------
// Single-point references.

struct PointReference {
  Eigen::Vector3d value;                        // evaluate
  Eigen::Vector3d value2;                       // evaluate_jacobian
  Eigen::Matrix3d J2;
  Eigen::Vector3d gradient2;                    // (l0 J(0,j) + l1 J(1,j)) + l2 J(2,j), from J2
  Eigen::Vector3d value3;                       // evaluate_adjoints
  Eigen::Matrix3d J3;
  Eigen::Vector3d gradient3;
  Eigen::Matrix3d H3;
};

inline PointReference reference_at(const DenseConcept& dense, const Eigen::Vector3d& x,
                                   const Eigen::Vector3d& lambda) {
  PointReference r;
  const VectorView<const double> xv{x.data(), 3};
  dense.evaluate(xv, {r.value.data(), 3});
  dense.evaluate_jacobian(xv, {r.value2.data(), 3}, MatrixView{r.J2.data(), 3, 3, 3});
  dense.evaluate_adjoints(xv, {r.value3.data(), 3}, MatrixView{r.J3.data(), 3, 3, 3},
                          {r.gradient3.data(), 3}, MatrixView{r.H3.data(), 3, 3, 3},
                          {lambda.data(), 3});
  for (int j = 0; j < 3; ++j) {
    const double partial = lambda[0] * r.J2(0, j) + lambda[1] * r.J2(1, j);
    r.gradient2[j] = partial + lambda[2] * r.J2(2, j);
  }
  return r;
}

inline std::vector<PointReference> references(const DenseConcept& dense, const Batch& b) {
  std::vector<PointReference> refs;
  for (std::size_t p = 0; p < b.points.size(); ++p)
    refs.push_back(reference_at(dense, b.position(p), b.multipliers(p)));
  return refs;
}

// The fifteen KKT entries of a point: Hessian or Jacobian, element (r, c).
struct EntryOf {
  bool hessian;
  int r;
  int c;
};
constexpr EntryOf kkt_layout[15] = {
    {true, 0, 0},  {true, 1, 0},  {true, 2, 0},  {false, 0, 0}, {false, 1, 0},
    {false, 2, 0}, {true, 1, 1},  {true, 2, 1},  {false, 0, 1}, {false, 1, 1},
    {false, 2, 1}, {true, 2, 2},  {false, 0, 2}, {false, 1, 2}, {false, 2, 2},
};

inline std::pair<std::int32_t, std::int32_t> entry_position(const PointLayout& point,
                                                            const EntryOf& entry,
                                                            std::int32_t row_offset) {
  const std::int32_t row =
      entry.hessian ? point.inputs[entry.r] : row_offset + point.multipliers[entry.r];
  return {row, point.inputs[entry.c]};
}

enum class KktTerms { none, jacobian_from_order2, jacobian_and_hessian_from_order3 };

// Expected KKT values by (row, column): the initial values plus every
// point's entries, added point by point in the order of the layout.
inline std::map<std::pair<std::int32_t, std::int32_t>, double> expected_kkt(
    const KktMatrix& initial, const Batch& b, const std::vector<PointReference>& refs,
    KktTerms terms) {
  std::map<std::pair<std::int32_t, std::int32_t>, double> sums;
  for (int col = 0; col < initial.outerSize(); ++col)
    for (KktMatrix::InnerIterator it(initial, col); it; ++it) sums[{it.row(), col}] = it.value();
  for (std::size_t p = 0; p < b.points.size() && terms != KktTerms::none; ++p) {
    for (const EntryOf& entry : kkt_layout) {
      const auto at = entry_position(b.points[p], entry, b.row_offset());
      if (terms == KktTerms::jacobian_from_order2) {
        if (!entry.hessian) sums.at(at) += refs[p].J2(entry.r, entry.c);
      } else {
        sums.at(at) += entry.hessian ? refs[p].H3(entry.r, entry.c) : refs[p].J3(entry.r, entry.c);
      }
    }
  }
  return sums;
}

inline void expect_kkt_values(const KktMatrix& kkt,
                              const std::map<std::pair<std::int32_t, std::int32_t>, double>& sums) {
  ASSERT_EQ(static_cast<std::size_t>(kkt.nonZeros()), sums.size());
  int mismatches = 0;
  for (const auto& [at, value] : sums) {
    const double got = kkt.coeff(at.first, at.second);
    if (got != value && ++mismatches <= 10)
      ADD_FAILURE() << "KKT (" << at.first << ", " << at.second << "): " << got << " expected "
                    << value;
  }
  EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------------------
// Running the operations.

enum class Op {
  value = 1,
  value_gradient,
  value_jacobian,
  value_gradient_jacobian,
  value_gradient_jacobian_hessian,
};
constexpr Op all_ops[] = {Op::value, Op::value_gradient, Op::value_jacobian,
                          Op::value_gradient_jacobian, Op::value_gradient_jacobian_hessian};
constexpr Op kkt_ops[] = {Op::value_jacobian, Op::value_gradient_jacobian,
                          Op::value_gradient_jacobian_hessian};

inline const char* op_name(Op op) {
  switch (op) {
    case Op::value: return "batch_value";
    case Op::value_gradient: return "batch_value_gradient";
    case Op::value_jacobian: return "batch_value_jacobian";
    case Op::value_gradient_jacobian: return "batch_value_gradient_jacobian";
    case Op::value_gradient_jacobian_hessian: return "batch_value_gradient_jacobian_hessian";
  }
  return "?";
}

inline bool writes_gradient(Op op) {
  return op == Op::value_gradient || op == Op::value_gradient_jacobian ||
         op == Op::value_gradient_jacobian_hessian;
}

inline KktTerms kkt_terms_of(Op op) {
  switch (op) {
    case Op::value_jacobian:
    case Op::value_gradient_jacobian: return KktTerms::jacobian_from_order2;
    case Op::value_gradient_jacobian_hessian: return KktTerms::jacobian_and_hessian_from_order3;
    default: return KktTerms::none;
  }
}

inline VectorView<const double> view(const std::vector<double>& v) {
  return {v.data(), static_cast<std::int64_t>(v.size())};
}
inline VectorView<double> view(std::vector<double>& v) {
  return {v.data(), static_cast<std::int64_t>(v.size())};
}
inline VectorView<const std::int32_t> view(const std::vector<std::int32_t>& v) {
  return {v.data(), static_cast<std::int64_t>(v.size())};
}

// Calls one operation through the solver interface, with the variables,
// multipliers and lock table of `b`.
inline void run_operation(const SolverConcept& solver, Op op, const Batch& b,
                          const BatchIndexRecord& record, std::vector<double>& FX,
                          std::vector<double>& AGX, KktSystem& system, ColumnMutexes& mutexes) {
  const auto X = view(b.X);
  const auto L = view(b.L);
  const auto locks = view(b.lock_index);
  switch (op) {
    case Op::value:
      solver.batch_value(X, view(FX), record);
      break;
    case Op::value_gradient:
      solver.batch_value_gradient(X, L, view(FX), view(AGX), record);
      break;
    case Op::value_jacobian:
      solver.batch_value_jacobian(X, view(FX), system.kkt, system.location_view(), locks, mutexes,
                                  record);
      break;
    case Op::value_gradient_jacobian:
      solver.batch_value_gradient_jacobian(X, L, view(FX), view(AGX), system.kkt,
                                           system.location_view(), locks, mutexes, record);
      break;
    case Op::value_gradient_jacobian_hessian:
      solver.batch_value_gradient_jacobian_hessian(X, L, view(FX), view(AGX), system.kkt,
                                                   system.location_view(), locks, mutexes, record);
      break;
  }
}

// One batch as the solver holds it: record with its pattern, the KKT matrix
// built from that pattern, value and gradient vectors, column mutexes.
struct Workspace {
  BatchIndexRecord record;
  KktSystem system;
  ColumnMutexes mutexes;
  std::vector<double> FX;
  std::vector<double> AGX;
};

constexpr double untouched = -7.25;  // what the output vectors hold before a call

template <class Initial>
Workspace make_workspace(const SolverConcept& solver, const Batch& b, bool jacobian_unlocked,
                         Initial initial) {
  Workspace w{make_record(b.points, jacobian_unlocked), {}, ColumnMutexes(b.mutex_count), {}, {}};
  Pattern pattern;
  std::int32_t counter = 0;
  append_pattern(solver, w.record, b.row_offset(), pattern, counter);
  w.system = assemble_kkt(pattern, b.kkt_dimension(), initial);
  w.FX.assign(b.value_size, untouched);
  w.AGX.assign(b.value_size, untouched);
  return w;
}

inline Workspace make_workspace(const SolverConcept& solver, const Batch& b,
                                bool jacobian_unlocked = false) {
  return make_workspace(solver, b, jacobian_unlocked, [](std::int32_t) { return 0.0; });
}

inline void run_operation(const SolverConcept& solver, Op op, const Batch& b, Workspace& w) {
  run_operation(solver, op, b, w.record, w.FX, w.AGX, w.system, w.mutexes);
}

// Every mutex is free: the test thread can take each one.
inline void expect_all_mutexes_free(ColumnMutexes& mutexes) {
  for (std::size_t k = 0; k < mutexes.size(); ++k) {
    const bool taken = mutexes[k].try_lock();
    EXPECT_TRUE(taken) << "column mutex " << k << " is still held";
    if (taken) mutexes[k].unlock();
  }
}

}  // namespace velmaris_test
