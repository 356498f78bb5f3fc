// Operations reached through each interface's own Concept give what the
// merged Concept gives, and each is wired to the operation of its name. The
// toolkit calls by position, so the positions themselves are pinned too (in
// the Itanium C++ ABI's vtable numbering).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "failing_allocation.hpp"
#include "field_evaluations.hpp"
#include "field_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

using velmaris::LaneMatrixView;
using velmaris::LaneArray;
using velmaris::MatrixView;

// Every lane of every lane array, bit for bit.
template <std::size_t N>
::testing::AssertionResult same_lane_bits(const std::array<LaneArray<4>, N>& actual,
                                          const std::array<LaneArray<4>, N>& expected) {
  // The helper compares 4 * N consecutive doubles starting at the first lane, which treats the
  // std::array of LaneArray<4> as one flat run of lanes. For example, N = 9 compares 36 values.
  return same_bits(actual[0].lane, expected[0].lane, 4 * static_cast<int>(N));
}

// --- Positions -------------------------------------------------------------

// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte
// offset of its slot from the vtable's address point. The destructor, the
// first virtual of every Concept, takes slots 0 and 1 (complete and deleting),
// so the operation at position p >= 1 sits in slot p + 1.
template <class MemberFunction>
std::ptrdiff_t vtable_slot(MemberFunction member) {
  // This mirrors the Itanium two-word member function pointer: a function word, then a
  // this-adjustment. The static_assert stops the byte copy if the sizes differ.
  struct Representation {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  };
  static_assert(sizeof(MemberFunction) == sizeof(Representation));
  Representation r;
  std::memcpy(&r, &member, sizeof r);
  // In the Itanium layout a non-virtual member pointer holds a function address, which is even,
  // while a virtual one holds an odd value. Returning -1 makes the comparison fail against every
  // real slot, since every slot tested here is at least 2.
  if ((r.pointer & 1u) == 0) return -1;  // not virtual
  // Worked example with 8-byte pointers: a stored value of 25 gives (25 - 1) / 8 = 3, which is
  // slot 3, or position 2.
  return std::ptrdiff_t((r.pointer - 1) / sizeof(void*));
}

// Positions start at 1, so position 1 maps to slot 2, just after the two destructor slots.
std::ptrdiff_t slot_of_position(int position) { return position + 1; }

TEST(InterfacePositions, SolverConstraintSpec) {
  // The seven batch and KKT operations must sit at positions 1 to 7 in exactly this order.
  EXPECT_EQ(vtable_slot(&Solver::batch_value), slot_of_position(1));
  EXPECT_EQ(vtable_slot(&Solver::batch_value_gradient), slot_of_position(2));
  EXPECT_EQ(vtable_slot(&Solver::batch_value_jacobian), slot_of_position(3));
  EXPECT_EQ(vtable_slot(&Solver::batch_value_gradient_jacobian), slot_of_position(4));
  EXPECT_EQ(vtable_slot(&Solver::batch_value_gradient_jacobian_hessian), slot_of_position(5));
  EXPECT_EQ(vtable_slot(&Solver::fill_kkt_pattern), slot_of_position(6));
  EXPECT_EQ(vtable_slot(&Solver::kkt_entries_per_point), slot_of_position(7));
}

TEST(InterfacePositions, SizableSpec) {
  EXPECT_EQ(vtable_slot(&Sizable::function_name), slot_of_position(1));
  EXPECT_EQ(vtable_slot(&Sizable::input_size), slot_of_position(2));
  EXPECT_EQ(vtable_slot(&Sizable::output_size), slot_of_position(3));
  EXPECT_EQ(vtable_slot(&Sizable::sizable_flag), slot_of_position(4));
}

TEST(InterfacePositions, DenseFunctionSpec) {
  // All nineteen dense operations are pinned here. A change to their declaration order would shift
  // every later slot, and calls by position would then reach the wrong operation.
  EXPECT_EQ(vtable_slot(&Dense::input_domain), slot_of_position(1));
  EXPECT_EQ(vtable_slot(&Dense::wrapper_flag), slot_of_position(2));
  EXPECT_EQ(vtable_slot(&Dense::set_held_flag), slot_of_position(3));
  EXPECT_EQ(vtable_slot(&Dense::evaluate), slot_of_position(4));
  EXPECT_EQ(vtable_slot(&Dense::evaluate_lanes), slot_of_position(5));
  EXPECT_EQ(vtable_slot(&Dense::evaluate_jacobian), slot_of_position(6));
  EXPECT_EQ(vtable_slot(&Dense::evaluate_jacobian_lanes), slot_of_position(7));
  EXPECT_EQ(vtable_slot(&Dense::evaluate_adjoints), slot_of_position(8));
  EXPECT_EQ(vtable_slot(&Dense::evaluate_adjoints_lanes), slot_of_position(9));
  EXPECT_EQ(vtable_slot(&Dense::scale_matrix), slot_of_position(10));
  EXPECT_EQ(vtable_slot(&Dense::assign_matrix), slot_of_position(11));
  EXPECT_EQ(vtable_slot(&Dense::add_matrix), slot_of_position(12));
  EXPECT_EQ(vtable_slot(&Dense::subtract_matrix), slot_of_position(13));
  EXPECT_EQ(vtable_slot(&Dense::assign_product_buffered), slot_of_position(14));
  EXPECT_EQ(vtable_slot(&Dense::add_product_buffered), slot_of_position(15));
  EXPECT_EQ(vtable_slot(&Dense::subtract_product_buffered), slot_of_position(16));
  EXPECT_EQ(vtable_slot(&Dense::assign_product), slot_of_position(17));
  EXPECT_EQ(vtable_slot(&Dense::add_product), slot_of_position(18));
  EXPECT_EQ(vtable_slot(&Dense::subtract_product), slot_of_position(19));
}

TEST(InterfacePositions, DeepCopySpecs) {
  // Each copy interface has a single clone operation, and it sits at position 1.
  EXPECT_EQ(vtable_slot(&ConstraintCopy::clone_to_constraint), slot_of_position(1));
  EXPECT_EQ(vtable_slot(&FunctionCopy::clone_to_function), slot_of_position(1));
}

// --- Same results through every reference ---------------------------------

TEST(InterfaceReferences, SizableAnswersAgreeAcrossReferencesAndModelKinds) {
  Rng rng(41);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 5, 5, earth_like()));
  // The constraint clone is a second kind of model. Its Sizable answers must match those of the
  // function model it came from.
  const ASSET::ConstraintInterface constraint = constraint_clone(*model);
  const Sizable& via_function = *model;
  const Sizable& via_constraint = *constraint.model;
  for (const Sizable* sizable : {&via_function, &via_constraint}) {
    EXPECT_EQ(sizable->function_name(), model->function_name());
    EXPECT_EQ(sizable->input_size(), model->input_size());
    EXPECT_EQ(sizable->output_size(), model->output_size());
    EXPECT_EQ(sizable->sizable_flag(), model->sizable_flag());
  }
}

// Results are compared bit for bit, not within a tolerance, because the same computation should
// run whichever reference carries the call.
TEST(InterfaceReferences, SinglePointAndLaneOperationsAgreeWithTheMergedConcept) {
  Rng rng(42);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 10, 6,
                                                                          earth_like()));
  const Dense& dense = *model;
  const Eigen::Vector3d p = random_point(rng);
  const Eigen::Vector3d l = random_multipliers(rng);

  Eigen::Vector3d f_merged, f_dense, g_merged, g_dense;
  Eigen::Matrix3d j_merged, j_dense, h_merged, h_dense;
  // Vector views are (pointer, length). Matrix views are (pointer, rows, columns, column stride),
  // here 3 x 3 stored densely with stride 3.
  model->evaluate({p.data(), 3}, {f_merged.data(), 3});
  dense.evaluate({p.data(), 3}, {f_dense.data(), 3});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(f_merged[i], f_dense[i]));

  model->evaluate_jacobian({p.data(), 3}, {f_merged.data(), 3}, {j_merged.data(), 3, 3, 3});
  dense.evaluate_jacobian({p.data(), 3}, {f_dense.data(), 3}, {j_dense.data(), 3, 3, 3});
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(same_bits(j_merged.data()[i], j_dense.data()[i]));

  model->evaluate_adjoints({p.data(), 3}, {f_merged.data(), 3}, {j_merged.data(), 3, 3, 3},
                           {g_merged.data(), 3}, {h_merged.data(), 3, 3, 3}, {l.data(), 3});
  dense.evaluate_adjoints({p.data(), 3}, {f_dense.data(), 3}, {j_dense.data(), 3, 3, 3},
                          {g_dense.data(), 3}, {h_dense.data(), 3, 3, 3}, {l.data(), 3});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(g_merged[i], g_dense[i]));
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(same_bits(h_merged.data()[i], h_dense.data()[i]));

  // Component k of lane i's point goes into x[k].lane[i]. The points differ from lane to lane,
  // while every lane uses the same multipliers l.
  std::array<LaneArray<4>, 3> x, lm;
  for (int lane = 0; lane < 4; ++lane) {
    const Eigen::Vector3d q = random_point(rng);
    for (int k = 0; k < 3; ++k) {
      x[k].lane[lane] = q[k];
      lm[k].lane[lane] = l[k];
    }
  }
  std::array<LaneArray<4>, 3> fx_merged, fx_dense, ag_merged, ag_dense;
  std::array<LaneArray<4>, 9> jx_merged, jx_dense, ah_merged, ah_dense;
  // The lane matrix views use a column stride of 3 lane arrays, which fits the nine-element arrays
  // exactly.
  model->evaluate_adjoints_lanes({x.data()}, {fx_merged.data()}, {jx_merged.data(), 3, 3, 3},
                                 {ag_merged.data()}, {ah_merged.data(), 3, 3, 3}, {lm.data()});
  dense.evaluate_adjoints_lanes({x.data()}, {fx_dense.data()}, {jx_dense.data(), 3, 3, 3},
                                {ag_dense.data()}, {ah_dense.data(), 3, 3, 3}, {lm.data()});
  EXPECT_TRUE(same_lane_bits(fx_merged, fx_dense));
  EXPECT_TRUE(same_lane_bits(jx_merged, jx_dense));
  EXPECT_TRUE(same_lane_bits(ag_merged, ag_dense));
  EXPECT_TRUE(same_lane_bits(ah_merged, ah_dense));

  model->evaluate_jacobian_lanes({x.data()}, {fx_merged.data()}, {jx_merged.data(), 3, 3, 3});
  dense.evaluate_jacobian_lanes({x.data()}, {fx_dense.data()}, {jx_dense.data(), 3, 3, 3});
  EXPECT_TRUE(same_lane_bits(fx_merged, fx_dense));
  EXPECT_TRUE(same_lane_bits(jx_merged, jx_dense));

  model->evaluate_lanes({x.data()}, {fx_merged.data()});
  dense.evaluate_lanes({x.data()}, {fx_dense.data()});
  EXPECT_TRUE(same_lane_bits(fx_merged, fx_dense));
}

// A two-point batch: point 0 reads three consecutive variables, point 1 three
// scattered ones; values and adjoint gradients must be the field's, whichever
// reference and model kind carries the call.
struct TwoPointBatch {
  // The record tells the batch operations where each point reads its inputs and multipliers, and
  // where it writes its values and gradients.
  ASSET::BatchIndexRecord record;
  std::vector<double> X, L;

  explicit TwoPointBatch(Rng& rng) {
    record.point_count = 2;
    record.input_indices.resize(3, 2);
    // Comma initialisers fill row by row: column 0 is (0, 99, 99), which a
    // contiguous point must not read past its first index; column 1 is
    // (6, 4, 5).
    record.input_indices << 0, 6, 99, 4, 99, 5;
    record.multiplier_indices.resize(3, 2);
    record.multiplier_indices << 3, 2, 4, 0, 5, 1;  // columns (3, 4, 5) and (2, 0, 1)
    record.input_contiguous.resize(2);
    // Point 0 reads contiguously from its first index, and point 1 reads through its index column.
    // For example, point 1's inputs (6, 4, 5) give (X[6], X[4], X[5]), which is (p1[0], p1[1],
    // p1[2]).
    record.input_contiguous << 1, 0;
    record.multiplier_contiguous.resize(2);
    record.multiplier_contiguous << 1, 0;
    record.output_offsets.resize(2);
    // Point 0's value goes to FX[3..5] and point 1's to FX[0..2]. Point 0's adjoint gradient goes
    // to AGX[0..2] and point 1's to AGX[3..5].
    record.output_offsets << 3, 0;
    record.gradient_offsets.resize(2);
    record.gradient_offsets << 0, 3;
    const Eigen::Vector3d p0 = random_point(rng), p1 = random_point(rng);
    const Eigen::Vector3d l0 = random_multipliers(rng), l1 = random_multipliers(rng);
    // X[3] = 7.0 is not read by either point. With p1 scattered over X[4..6], the input vector has
    // seven entries.
    X = {p0[0], p0[1], p0[2], 7.0, p1[1], p1[2], p1[0]};
    // The multipliers follow the same layout: l0 is contiguous at L[3..5], and l1 is reached
    // through the indices (2, 0, 1).
    L = {l1[1], l1[2], l1[0], l0[0], l0[1], l0[2]};
  }
  // This rebuilds each point from X using the same index columns as the record, so the expected
  // values come from the same inputs the solver reads.
  Eigen::Vector3d point(int p) const {
    return p == 0 ? Eigen::Vector3d(X[0], X[1], X[2]) : Eigen::Vector3d(X[6], X[4], X[5]);
  }
  Eigen::Vector3d multipliers(int p) const {
    return p == 0 ? Eigen::Vector3d(L[3], L[4], L[5]) : Eigen::Vector3d(L[2], L[0], L[1]);
  }
};

void expect_batch_results(const Solver& solver, const velmaris::Harmonics& field,
                          const TwoPointBatch& batch) {
  std::array<double, 6> FX, AGX;
  // The sentinel prefill makes any slot the batch operation fails to write show up as a mismatch.
  FX.fill(sentinel);
  solver.batch_value({batch.X.data(), 7}, {FX.data(), 6}, batch.record);
  for (int p = 0; p < 2; ++p) {
    const Eigen::Vector3d a = acceleration(field, batch.point(p).data());
    const int o = batch.record.output_offsets[p];
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(a[i], FX[o + i])) << "value " << p << i;
  }

  FX.fill(sentinel);
  AGX.fill(sentinel);
  solver.batch_value_gradient({batch.X.data(), 7}, {batch.L.data(), 6}, {FX.data(), 6},
                              {AGX.data(), 6}, batch.record);
  for (int p = 0; p < 2; ++p) {
    const Eigen::Vector3d x = batch.point(p), l = batch.multipliers(p);
    double a[3], J[9];
    acceleration_with_jacobian(field, x.data(), a, J);
    const int o = batch.record.output_offsets[p], g = batch.record.gradient_offsets[p];
    for (int j = 0; j < 3; ++j) {
      // Component j of the adjoint gradient is the sum over i of l[i] * J(i, j), with J stored
      // column-major as J[i + 3j]. The grouping (l0 J0j + l1 J1j) + l2 J2j fixes the rounding
      // order that the bitwise comparison relies on.
      const double adjoint = (l[0] * J[0 + 3 * j] + l[1] * J[1 + 3 * j]) + l[2] * J[2 + 3 * j];
      EXPECT_TRUE(same_bits(a[j], FX[o + j])) << "value " << p << j;
      EXPECT_TRUE(same_bits(adjoint, AGX[g + j])) << "adjoint gradient " << p << j;
    }
  }
}

// One batch is run through three Solver references: the merged Concept, the function model's
// Solver, and the constraint clone's Solver.
TEST(InterfaceReferences, BatchOperationsAgreeAcrossReferencesAndModelKinds) {
  Rng rng(43);
  const velmaris::Harmonics field = random_field(rng, 8, 5, earth_like());
  const FunctionHandle model = velmaris::make_function_model(field);
  const ASSET::ConstraintInterface constraint = constraint_clone(*model);
  const TwoPointBatch batch(rng);

  expect_batch_results(*model, field, batch);  // merged Concept, converted once
  const Solver& function_solver = *model;
  const Solver& constraint_solver = *constraint.model;
  expect_batch_results(function_solver, field, batch);
  expect_batch_results(constraint_solver, field, batch);
}

TEST(InterfaceReferences, KktPatternAgreesAcrossReferencesAndModelKinds) {
  Rng rng(44);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 4, 4, earth_like()));
  const ASSET::ConstraintInterface constraint = constraint_clone(*model);
  const Solver* solvers[] = {model.get(), constraint.model.get()};

  struct Pattern {
    std::vector<std::int32_t> rows, cols, starts;
    std::int32_t counter;
  };
  auto fill = [](const Solver& solver, bool jacobian, bool hessian) {
    // Each fill builds its batch from a new Rng seeded with 45, so every call sees an identical
    // record.
    Rng local(45);
    TwoPointBatch batch(local);
    // The row and column buffers start at -7 and the counter at 5, so untouched entries and the
    // counter's advance can be checked.
    Pattern p{std::vector<std::int32_t>(40, -7), std::vector<std::int32_t>(40, -7), {}, 5};
    solver.fill_kkt_pattern({p.rows.data(), 40}, {p.cols.data(), 40}, p.counter, 100, jacobian,
                            hessian, batch.record);
    p.starts.assign(batch.record.kkt_starts.data(),
                    batch.record.kkt_starts.data() + batch.record.kkt_starts.size());
    return p;
  };
  for (bool jacobian : {false, true}) {
    for (bool hessian : {false, true}) {
      const Pattern merged = fill(*model, jacobian, hessian);
      // Two points each add kkt_entries_per_point entries to the counter; for example, 9 per point
      // would take it from 5 to 23.
      EXPECT_EQ(merged.counter, 5 + 2 * model->kkt_entries_per_point(jacobian, hessian));
      for (const Solver* solver : solvers) {
        const Pattern other = fill(*solver, jacobian, hessian);
        EXPECT_EQ(other.counter, merged.counter);
        EXPECT_EQ(other.rows, merged.rows);
        EXPECT_EQ(other.cols, merged.cols);
        EXPECT_EQ(other.starts, merged.starts);
      }
    }
  }
}

// Each of the ten dense operations through the DenseFunctionSpec reference,
// on 1 x 1 matrices chosen so that every operation leaves a different value in
// the target: T = 2, A = 3, s = 5, L = 3, R = 4.
TEST(InterfaceReferences, DenseMatrixOperationsAreEachWiredToTheirOwnOperation) {
  // The allocation-failure half of the test needs the allocation hook, so the whole test is
  // skipped without it.
  if (!velmaris_test::allocation_hook_available) GTEST_SKIP() << "no allocation hook in this build";
  const FunctionHandle model = velmaris::make_function_model(c20_only_field());
  const Dense& dense = *model;
  struct Case {
    const char* name;
    void (*run)(const Dense&, const MatrixView&, const MatrixView&, const MatrixView&,
                const MatrixView&);
    double expected;
  };
  using MV = const MatrixView&;
  // With T = 2, A = 3, s = 5 and L * R = 12, the expected targets are: scale 10, subtract -1, add
  // 5, assign 3, product subtract -10, product add 14, product assign 12.
  const Case cases[] = {
      {"scale_matrix", [](const Dense& d, MV t, MV, MV, MV) { d.scale_matrix(t, 5.0); }, 10.0},
      {"subtract_matrix", [](const Dense& d, MV t, MV a, MV, MV) { d.subtract_matrix(t, a); }, -1.0},
      {"add_matrix", [](const Dense& d, MV t, MV a, MV, MV) { d.add_matrix(t, a); }, 5.0},
      {"assign_matrix", [](const Dense& d, MV t, MV a, MV, MV) { d.assign_matrix(t, a); }, 3.0},
      {"subtract_product", [](const Dense& d, MV t, MV, MV l, MV r) { d.subtract_product(t, l, r); }, -10.0},
      {"add_product", [](const Dense& d, MV t, MV, MV l, MV r) { d.add_product(t, l, r); }, 14.0},
      {"assign_product", [](const Dense& d, MV t, MV, MV l, MV r) { d.assign_product(t, l, r); }, 12.0},
      {"subtract_product_buffered",
       [](const Dense& d, MV t, MV, MV l, MV r) { d.subtract_product_buffered(t, l, r); }, -10.0},
      {"add_product_buffered",
       [](const Dense& d, MV t, MV, MV l, MV r) { d.add_product_buffered(t, l, r); }, 14.0},
      {"assign_product_buffered",
       [](const Dense& d, MV t, MV, MV l, MV r) { d.assign_product_buffered(t, l, r); }, 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double t = 2.0, a = 3.0, l = 3.0, r = 4.0;
    c.run(dense, {&t, 1, 1, 1}, {&a, 1, 1, 1}, {&l, 1, 1, 1}, {&r, 1, 1, 1});
    EXPECT_EQ(t, c.expected);

    // Direct and buffered products give the same value; only the buffered
    // ones take a heap temporary, so a failing first allocation tells them
    // apart (and leaves the target unchanged).
    const bool buffered = std::strstr(c.name, "_buffered") != nullptr;
    double target = 2.0;
    // The first allocation inside the call is made to fail. This throws only for the buffered
    // products, which need a heap temporary.
    const AllocationOutcome outcome = run_with_failing_allocation(0, [&] {
      c.run(dense, {&target, 1, 1, 1}, {&a, 1, 1, 1}, {&l, 1, 1, 1}, {&r, 1, 1, 1});
    });
    EXPECT_EQ(outcome.threw_bad_alloc, buffered);
    // A buffered operation that throws leaves the target at 2, because the throw comes before
    // anything is written.
    EXPECT_EQ(target, buffered ? 2.0 : c.expected);
  }
}

TEST(InterfaceReferences, ClonesThroughEveryCopyReference) {
  Rng rng(46);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 6, 3, earth_like()));
  const FunctionCopy& function_copy = *model;
  const ConstraintCopy& constraint_copy = *model;
  const FunctionCopies& function_copies = *model;

  ASSET::GFTE<-1, -1> out1, out2;
  // The function clones are made through both the single FunctionCopy reference and the
  // FunctionCopies reference.
  function_copy.clone_to_function(out1);
  function_copies.clone_to_function(out2);
  ASSET::ConstraintInterface c1, c2, c3, c4;
  constraint_copy.clone_to_constraint(c1);
  function_copies.clone_to_constraint(c2);
  // The constraint clone c1 is cloned again through its own two copy references, so cloning also
  // works from a constraint model.
  const ConstraintCopy& from_constraint = *c1.model;
  const ConstraintCopies& constraint_copies = *c1.model;
  from_constraint.clone_to_constraint(c3);
  constraint_copies.clone_to_constraint(c4);

  const velmaris::Harmonics* source = held_value(model.get());
  ASSERT_NE(source, nullptr);
  const Sizable* sizables[] = {out1.model.get(), out2.model.get(), c1.model.get(),
                               c2.model.get(),   c3.model.get(),   c4.model.get()};
  for (const Sizable* clone : sizables) {
    ASSERT_NE(clone, nullptr);
    const velmaris::Harmonics* held = held_value(clone);
    ASSERT_NE(held, nullptr);
    // Each clone must hold its own field, at a different address, with contents equal to the
    // source's.
    EXPECT_NE(held, source);
    EXPECT_EQ(held->C, source->C);
    EXPECT_EQ(held->S, source->S);
    EXPECT_EQ(held->degree, source->degree);
    EXPECT_EQ(held->order, source->order);
    // Every clone reports the same type name as its source, whichever reference made it.
    EXPECT_EQ(clone->function_name(), "struct velmaris::Harmonics");
  }
}

}  // namespace
}  // namespace velmaris_test
