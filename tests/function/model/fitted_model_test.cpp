// A fitted field through the toolkit's interfaces: every one-point and
// four-lane output is the FittedPotential's over the same arrays in memory,
// so the mapping is read at the right place; outside the shell each is the
// exact field's to the bit; clones share the mapping and keep it after the
// original and the file's name are gone; bad arguments and files are
// refused with the right error.

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fitted_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

using FittedHolder = velmaris::FieldHolder<velmaris::FittedField>;
using velmaris::LaneArray;

// Finds the fitted field inside a model by casting to its holder; a model holding any other field
// raises logic_error, so a test fails with a message instead of dereferencing null. The result
// refers to the field inside the model, so its addresses can be compared across clones.
template <class Concept>
const velmaris::FittedField& held_fitted(const Concept* model) {
  const auto* holder = dynamic_cast<const FittedHolder*>(model);
  if (!holder) throw std::logic_error("model holds no fitted field");
  return holder->held.field;
}

// One set of outputs from all three evaluation kinds; fx2 and fx3 are the values returned
// alongside the Jacobian and the adjoints, so those copies are compared as well.
struct Outputs {
  Eigen::Vector3d value, fx2, fx3, gradient;
  Eigen::Matrix3d J2, J3, H;
};

// Runs the three dense entry points of the toolkit interface on one point, each matrix passed as a
// view over the nine doubles of an Eigen 3x3.
Outputs through_model(const Dense& dense, const Eigen::Vector3d& x, const Eigen::Vector3d& l) {
  Outputs o;
  dense.evaluate({x.data(), 3}, {o.value.data(), 3});
  dense.evaluate_jacobian({x.data(), 3}, {o.fx2.data(), 3}, {o.J2.data(), 3, 3, 3});
  dense.evaluate_adjoints({x.data(), 3}, {o.fx3.data(), 3}, {o.J3.data(), 3, 3, 3},
                          {o.gradient.data(), 3}, {o.H.data(), 3, 3, 3}, {l.data(), 3});
  return o;
}

// The same outputs taken straight from the field's evaluate_point at orders 1, 2 and 3, with
// multipliers only at order 3.
template <class Field>
Outputs direct(const Field& field, const Eigen::Vector3d& x, const Eigen::Vector3d& l) {
  Outputs o;
  const auto one = field.template evaluate_point<1>(x.data());
  const auto two = field.template evaluate_point<2>(x.data());
  const auto three = field.template evaluate_point<3>(x.data(), l.data());
  for (int i = 0; i < 3; ++i) {
    o.value[i] = one.acceleration()[i];
    o.fx2[i] = two.acceleration()[i];
    o.fx3[i] = three.acceleration()[i];
    o.gradient[i] = three.adjoint_gradient()[i];
    for (int j = 0; j < 3; ++j) {
      // Entry (i, j) sits at i + 3j in the flat result, the column-major order Eigen's Matrix3d
      // also uses, so both paths fill the same layout; for example (1, 2) reads index 7.
      o.J2(i, j) = two.jacobian()[i + 3 * j];
      o.J3(i, j) = three.jacobian()[i + 3 * j];
      o.H(i, j) = three.adjoint_hessian()[i + 3 * j];
    }
  }
  return o;
}

::testing::AssertionResult same_outputs(const Outputs& a, const Outputs& b) {
  const auto pairs = {std::make_pair(a.value.data(), b.value.data()),
                      std::make_pair(a.fx2.data(), b.fx2.data()),
                      std::make_pair(a.fx3.data(), b.fx3.data()),
                      std::make_pair(a.gradient.data(), b.gradient.data())};
  for (const auto& [x, y] : pairs)
    if (auto r = same_bits(x, y, 3); !r) return r;
  for (const auto& [x, y] : {std::make_pair(a.J2.data(), b.J2.data()),
                             std::make_pair(a.J3.data(), b.J3.data()),
                             std::make_pair(a.H.data(), b.H.data())})
    if (auto r = same_bits(x, y, 9); !r) return r;
  return ::testing::AssertionSuccess();
}

// Passes r as both bounds of random_point.
Eigen::Vector3d point_at_radius(Rng& rng, double r) { return random_point(rng, r, r); }

// 300 random points between radius 1.05 and 3.0, each checked against an in-memory FittedPotential
// over the same arrays.
TEST(FittedModel, OnePointOutputsAreThePotentialsOverTheArraysInMemory) {
  Rng rng(2801);
  const FittedFile file(rng, "one_point");
  const FunctionHandle model = velmaris::make_function_model(
      velmaris::HeldFieldOf<velmaris::FittedField>(file.field()));
  const velmaris::FittedPotential reference = file.in_memory();
  int inside = 0;
  for (int k = 0; k < 300; ++k) {
    const Eigen::Vector3d x = point_at_radius(rng, uniform(rng, 1.05, 3.0));
    const Eigen::Vector3d l = random_multipliers(rng);
    inside += reference.inside(x.data());
    EXPECT_TRUE(same_outputs(through_model(*model, x, l), direct(reference, x, l)))
        << "at " << x.transpose();
  }
  // More than half the points must fall inside the shell, so the comparison mostly exercises the
  // mapped residual rather than the exact-field fallback.
  EXPECT_GT(inside, 150);
}

// The residual is there inside the shell, and outside it the model is the
// exact field's model to the bit.
TEST(FittedModel, OutsideTheShellTheExactFieldsBits) {
  Rng rng(2802);
  const FittedFile file(rng, "outside");
  const FunctionHandle fitted = velmaris::make_function_model(
      velmaris::HeldFieldOf<velmaris::FittedField>(file.field()));
  const FunctionHandle exact = velmaris::make_function_model(file.full);
  // Radii the test treats as outside the shell, from just above 1 out to 40; at each, the fitted
  // and exact models must agree to the bit.
  for (const double r : {1.0001, 1.1, 1.199, 2.501, 3.7, 40.0}) {
    for (int k = 0; k < 20; ++k) {
      const Eigen::Vector3d x = point_at_radius(rng, r);
      const Eigen::Vector3d l = random_multipliers(rng);
      EXPECT_TRUE(same_outputs(through_model(*fitted, x, l), through_model(*exact, x, l)))
          << "r = " << r;
    }
  }
  // At radius 1.5 the values must differ; without this check the loop above would also pass for a
  // model that ignored the residual.
  const Eigen::Vector3d x = point_at_radius(rng, 1.5);
  const Eigen::Vector3d l = random_multipliers(rng);
  EXPECT_NE(through_model(*fitted, x, l).value, through_model(*exact, x, l).value);
}

TEST(FittedModel, FourLanesAreTheOnePointResults) {
  Rng rng(2803);
  const FittedFile file(rng, "lanes");
  const FunctionHandle model = velmaris::make_function_model(
      velmaris::HeldFieldOf<velmaris::FittedField>(file.field()));
  for (int trial = 0; trial < 20; ++trial) {
    // Structure of arrays: each of the three components holds four lanes, and each matrix is nine
    // entries of four lanes.
    std::array<LaneArray<4>, 3> x, lm, fx, fx2, fx3, gradient;
    std::array<LaneArray<4>, 9> J2, J3, H;
    std::array<Eigen::Vector3d, 4> points, multipliers;
    for (int lane = 0; lane < 4; ++lane) {
      points[lane] = point_at_radius(rng, uniform(rng, 1.05, 3.0));
      multipliers[lane] = random_multipliers(rng);
      for (int k = 0; k < 3; ++k) {
        x[k].lane[lane] = points[lane][k];
        lm[k].lane[lane] = multipliers[lane][k];
      }
    }
    // All four lanes go through the lane entry points in one call each.
    model->evaluate_lanes({x.data()}, {fx.data()});
    model->evaluate_jacobian_lanes({x.data()}, {fx2.data()}, {J2.data(), 3, 3, 3});
    model->evaluate_adjoints_lanes({x.data()}, {fx3.data()}, {J3.data(), 3, 3, 3},
                                   {gradient.data()}, {H.data(), 3, 3, 3}, {lm.data()});
    for (int lane = 0; lane < 4; ++lane) {
      // Each lane is then evaluated again through the one-point path and must match to the bit.
      const Outputs one = through_model(*model, points[lane], multipliers[lane]);
      Outputs lanes;
      for (int i = 0; i < 3; ++i) {
        lanes.value[i] = fx[i].lane[lane];
        lanes.fx2[i] = fx2[i].lane[lane];
        lanes.fx3[i] = fx3[i].lane[lane];
        lanes.gradient[i] = gradient[i].lane[lane];
        for (int j = 0; j < 3; ++j) {
          // Same column-major index as in direct.
          lanes.J2(i, j) = J2[i + 3 * j].lane[lane];
          lanes.J3(i, j) = J3[i + 3 * j].lane[lane];
          lanes.H(i, j) = H[i + 3 * j].lane[lane];
        }
      }
      EXPECT_TRUE(same_outputs(lanes, one)) << "lane " << lane;
    }
  }
}

TEST(FittedModel, NamesItsHeldTypeAndLeavesTheExactFieldsName) {
  Rng rng(2804);
  const FittedFile file(rng, "name");
  const FunctionHandle fitted = velmaris::make_function_model(
      velmaris::HeldFieldOf<velmaris::FittedField>(file.field()));
  // The fitted model reports the held potential's type name, while a model of the exact field
  // keeps the harmonics name.
  EXPECT_EQ(fitted->function_name(), "struct velmaris::FittedPotential");
  EXPECT_EQ(fitted->input_size(), 3);
  EXPECT_EQ(fitted->output_size(), 3);
  EXPECT_EQ(velmaris::make_function_model(file.full)->function_name(),
            "struct velmaris::Harmonics");
}

// Clones of both kinds view the one mapping; they keep it, and give the same
// bits, once the original model is released and the file removed.
TEST(FittedModel, ClonesShareTheMappingAndOutliveTheOriginalAndTheFilesName) {
  Rng rng(2805);
  // The file is held by a unique_ptr so that it can be destroyed partway through the test.
  auto file = std::make_unique<FittedFile>(rng, "clones");
  FunctionHandle source = velmaris::make_function_model(
      velmaris::HeldFieldOf<velmaris::FittedField>(file->field()));
  const FunctionHandle function = function_clone(*source);
  const ASSET::ConstraintInterface constraint = constraint_clone(*source);
  // The address of the mapped coefficients; equal addresses in both clones show that they view the
  // same memory rather than holding copies.
  const double* mapped = held_fitted(source.get()).potential().cells.coefficients;
  EXPECT_EQ(held_fitted(function.get()).potential().cells.coefficients, mapped);
  EXPECT_EQ(held_fitted(constraint.model.get()).potential().cells.coefficients, mapped);
  EXPECT_EQ(constraint.model->function_name(), "struct velmaris::FittedPotential");

  std::vector<Eigen::Vector3d> points, multipliers;
  std::vector<Outputs> before;
  for (int k = 0; k < 50; ++k) {
    points.push_back(point_at_radius(rng, uniform(rng, 1.1, 2.7)));
    multipliers.push_back(random_multipliers(rng));
    before.push_back(through_model(*source, points.back(), multipliers.back()));
  }
  // Releasing the source leaves the clones as the only holders of the mapping.
  source.reset();
  file.reset();  // removes the file
  // Only the function clone is evaluated afterwards; its results must equal, bit for bit, those
  // taken from the source before.
  for (std::size_t k = 0; k < points.size(); ++k)
    EXPECT_TRUE(same_outputs(through_model(*function, points[k], multipliers[k]), before[k]));
}

TEST(FittedModel, PositionsTheExactFieldRejectsAreRejected) {
  Rng rng(2806);
  const FittedFile file(rng, "rejected");
  const FunctionHandle model = velmaris::make_function_model(
      velmaris::HeldFieldOf<velmaris::FittedField>(file.field()));
  // The origin, a NaN component and an infinite component must each be refused with the bad-radius
  // message, as the exact field refuses them.
  for (const Eigen::Vector3d& x :
       {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(std::nan(""), 1.5, 0),
        Eigen::Vector3d(std::numeric_limits<double>::infinity(), 0, 0)}) {
    Eigen::Vector3d fx;
    EXPECT_TRUE(throws_invalid_argument(
        [&] { model->evaluate({x.data(), 3}, {fx.data(), 3}); }, bad_radius_message));
  }
}

// ---------------------------------------------------------------------------
// Refused arguments and files.

struct RefusedCase {
  // The name labels the failure; change alters a fresh copy of a valid source.
  const char* name;
  std::function<void(velmaris::FittedFieldSource&)> change;
};

TEST(FittedFieldArguments, InconsistentArgumentsAreInvalid) {
  Rng rng(2807);
  const FittedFile file(rng, "arguments");
  const std::int64_t cells = file.cell_count();
  // Each case alters one item of an otherwise valid source, so every refusal is traced to that
  // item alone.
  const std::vector<RefusedCase> cases = {
      {"offset beyond the file", [](auto& s) { s.coefficients_offset = 1 << 30; }},
      {"offset negative", [](auto& s) { s.coefficients_offset = -8; }},
      {"offset unaligned", [](auto& s) { s.coefficients_offset += 4; }},
      {"offset pushing the cells past the end", [](auto& s) { s.coefficients_offset += 64; }},
      {"one cell too many", [cells](auto& s) { s.cell_count = cells + 1; }},
      {"cell count overflowing", [](auto& s) { s.cell_count = std::int64_t(1) << 62; }},
      {"no cell", [](auto& s) { s.cell_count = 0; }},
      {"p negative", [](auto& s) { s.p = -1; }},
      {"p too large", [](auto& s) { s.p = 32; }},
      {"p not the file's", [](auto& s) { s.p = 5; }},
      {"no layer", [](auto& s) {
         // A single bound with no cells and no first cells describes no layer at all.
         s.layer_s = {0.5};
         s.layer_cells.clear();
         s.layer_first_cell.clear();
       }},
      {"layer bounds one short", [](auto& s) { s.layer_s.pop_back(); }},
      {"first cells one short", [](auto& s) { s.layer_first_cell.pop_back(); }},
      {"bounds increasing", [](auto& s) { std::swap(s.layer_s[0], s.layer_s[2]); }},
      {"bound not finite", [](auto& s) { s.layer_s[1] = std::nan(""); }},
      {"layer without cells", [](auto& s) { s.layer_cells[1] = 0; }},
      {"layer beyond the cells", [](auto& s) { s.layer_first_cell[1] += 1; }},
      {"layer of huge cells", [](auto& s) { s.layer_cells[0] = std::int64_t(1) << 40; }},
      {"exact degree below 2", [](auto& s) { s.exact_degree = 1; }},
      {"exact degree above the degree", [](auto& s) { s.exact_degree = s.degree + 1; }},
      {"degree beyond the matrices", [](auto& s) { s.degree = 20; }},
      {"order above the degree", [](auto& s) { s.order = s.degree + 1; }},
      {"coefficients not finite", [](auto& s) { s.C(3, 1) = std::nan(""); }},
  };
  // Every case starts from file.source() again, so no change carries over into the next case;
  // construction must throw invalid_argument.
  for (const RefusedCase& c : cases) {
    velmaris::FittedFieldSource source = file.source();
    c.change(source);
    EXPECT_THROW(velmaris::FittedField{source}, std::invalid_argument) << c.name;
  }
}

TEST(FittedFieldArguments, FilesThatCannotBeMappedAreSystemErrors) {
  Rng rng(2808);
  const FittedFile file(rng, "files");
  // A missing file must raise FileMappingError carrying ENOENT and the path that was asked for.
  velmaris::FittedFieldSource missing = file.source();
  missing.path += ".missing";
  try {
    velmaris::FittedField{missing};
    ADD_FAILURE() << "a missing file was mapped";
  } catch (const velmaris::FileMappingError& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
    EXPECT_EQ(e.path(), missing.path);
  }
  velmaris::FittedFieldSource directory = file.source();
  // For a directory only some std::exception is required; its kind is not pinned down.
  directory.path = testing::TempDir();
  EXPECT_THROW(velmaris::FittedField{directory}, std::exception);

  // Opening and closing an ofstream leaves a zero-length file, which must be refused as an invalid
  // argument rather than a system error.
  const std::string empty_path = FittedFile::temporary_path("empty");
  std::ofstream(empty_path).close();
  velmaris::FittedFieldSource empty = file.source();
  empty.path = empty_path;
  EXPECT_THROW(velmaris::FittedField{empty}, std::invalid_argument);
  // EXPECT_THROW does not propagate, so the empty file is always removed here.
  std::remove(empty_path.c_str());
}

}  // namespace
}  // namespace velmaris_test
