// Which face, layer and cell a point falls in, on the ties the layout
// settles: equal components (cube edges and corners), cell edges along xi
// and eta, and layer bounds. Each cell's residual is its own index, so the
// residual's value names the cell the whole evaluation chose.

#include <gtest/gtest.h>


#include "fitted/cell_location.hpp"
#include "fitted/cube_face.hpp"
#include "fitted/fitted_potential.hpp"
#include "random_field.hpp"
#include "random_numbers.hpp"
#include "test_fit.hpp"

namespace {

using namespace velmaris_test;
using velmaris::FittedPotential;

struct FaceCase {
  double x, y, z;
  int face;
};

TEST(CellSelection, FaceTiesGoToTheFirstAxis) {
  const FaceCase cases[] = {
      {1, 1, 1, 0},   {-1, 1, 1, 2},  {1, -1, -1, 0}, {-1, -1, -1, 2}, {0, 2, 2, 1},
      {0, -2, 2, 3},  {0, -2, -2, 3}, {3, 0, 3, 0},   {-3, 0, -3, 2},  {0, 0, 4, 4},
      {0, 0, -4, 5},  {0, 5, 0, 1},   {2, 2, 0, 0},   {-2, 2, 0, 2},   {1e-300, 0, -1e-300, 0}};
  for (const FaceCase& c : cases) {
    const double p[3] = {c.x, c.y, c.z};
    EXPECT_EQ(velmaris::cube_face(p), c.face) << c.x << " " << c.y << " " << c.z;
  }
}

struct IndexCase {
  double q;
  std::int64_t k, index;
};

// floor((q + 1) k / 2): a cell edge belongs to the cell above it; q = 1 to
// the last cell.
TEST(CellSelection, CellEdgesAlongAFace) {
  const IndexCase cases[] = {{-1, 1, 0}, {1, 1, 0},   {0, 1, 0},  {-1, 2, 0},   {0, 2, 1},
                             {1, 2, 1},  {-0.5, 4, 1}, {0.5, 4, 3}, {1, 4, 3},   {-1, 3, 0},
                             {-1e-15, 2, 0}};
  for (const IndexCase& c : cases)
    EXPECT_EQ(velmaris::cell_index_along(c.q, c.k), c.index) << c.q << " with k = " << c.k;
}

class LabelledCells : public ::testing::Test {
 protected:
  Rng rng{2814};
  velmaris::Harmonics full = random_field(rng, 4, 4);
  TestFit fit{{1.1, 1.3, 1.6, 2.0}, {1, 2, 4}, 2};

  void SetUp() override {
    for (std::int64_t cell = 0; cell < fit.cell_count(); ++cell) fit.cell(cell)[0] = double(cell);
  }
  double chosen_cell(const FittedPotential& field, const Eigen::Vector3d& p) const {
    return field.residual_jet<1>(p.data()).c[0];
  }
};

// The layer bounds taken at the probe's own s, so that s equals a bound
// exactly; a bound point belongs to the lower layer.
TEST_F(LabelledCells, LayerBoundsGoToTheLowerLayer) {
  const Eigen::Vector3d direction = Eigen::Vector3d(1, 0.3, -0.2).normalized();
  for (int bound = 0; bound < 4; ++bound) {
    const Eigen::Vector3d p = direction * (1.0 / fit.layer_s[bound]);
    fit.layer_s[bound] = FittedPotential::inverse_radius(p.data());
    const FittedPotential field(fit.view(), truncated(full, 2), full);
    ASSERT_TRUE(field.inside(p.data())) << "bound " << bound;
    const std::int64_t layer = bound == 0 ? 0 : bound - 1;
    const velmaris::CellLocation where =
        velmaris::locate_cell(field.cells, 0, p.y() / p.x(), p.z() / p.x(),
                              FittedPotential::inverse_radius(p.data()));
    EXPECT_GE(where.cell, fit.layer_first_cell[layer]) << "bound " << bound;
    EXPECT_LT(where.cell, fit.layer_first_cell[layer] + 6 * fit.layer_cells[layer] * fit.layer_cells[layer]);
    EXPECT_EQ(chosen_cell(field, p), double(where.cell)) << "bound " << bound;
  }
}

struct EdgeCase {
  Eigen::Vector3d direction;
  int face;
  std::int64_t i, j;  // in the top layer, 4 cells per edge
};

// Points on the cube's edges and corners, and on cell edges inside a face,
// in the top layer: the residual comes from the cell the layout names.
TEST_F(LabelledCells, CubeEdgesAndCornersPickTheNamedCell) {
  const EdgeCase cases[] = {
      {{1, 1, 1}, 0, 3, 3},     {{-1, -1, -1}, 2, 3, 0}, {{1, -1, 0.2}, 0, 0, 2},
      {{0, 1, -1}, 1, 2, 0},    {{0, -1, 1}, 3, 2, 3},   {{1, 0, 0}, 0, 2, 2},
      {{0, 0, -1}, 5, 2, 2},    {{1, 0.5, -0.5}, 0, 3, 1}, {{-0.5, 0.2, 1}, 4, 2, 3},
  };
  const FittedPotential field(fit.view(), truncated(full, 2), full);
  const std::int64_t top = 2, k = fit.layer_cells[top];
  for (const EdgeCase& c : cases) {
    const Eigen::Vector3d p = 1.8 * c.direction.normalized();
    ASSERT_EQ(velmaris::cube_face(p.data()), c.face) << c.direction.transpose();
    const double expected = double(fit.layer_first_cell[top] + (c.face * k + c.i) * k + c.j);
    EXPECT_EQ(chosen_cell(field, p), expected) << c.direction.transpose();
  }
}

}  // namespace
