// A fitted field is refused at construction, with std::invalid_argument,
// when its arrays or its two exact fields do not fit together, so that an
// evaluation never reads beyond the arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "fitted/fitted_potential.hpp"
#include "random_field.hpp"
#include "test_fit.hpp"

namespace {

using namespace velmaris_test;
using velmaris::FittedCells;
using velmaris::FittedPotential;

// Each damage pairs the label printed on failure with one change. The change gets the view as well
// as the TestFit because some damages edit the view's own fields, while others edit the TestFit's
// vectors. The view reads those vectors through pointers taken by view(), so element edits made
// after view() still reach the constructor.
struct Damage {
  std::string what;
  std::function<void(FittedCells&, TestFit&)> apply;
};

TEST(FittedValidation, RefusesArraysThatDoNotFit) {
  Rng rng(2816);
  const velmaris::Harmonics full = random_field(rng, 5, 5);
  // exact is degree 2 of the degree-5 full field, and the last check swaps the two, so the exact
  // part is no longer below the full field.
  const velmaris::Harmonics exact = truncated(full, 2);
  const Damage damages[] = {
      {"no layer", [](FittedCells& c, TestFit&) { c.layers = 0; }},
      {"missing coefficients", [](FittedCells& c, TestFit&) { c.coefficients = nullptr; }},
      {"negative degree", [](FittedCells& c, TestFit&) { c.p = -1; }},
      {"degree beyond the room", [](FittedCells& c, TestFit&) { c.p = velmaris::max_fit_degree + 1; }},
      {"bounds not decreasing", [](FittedCells&, TestFit& f) { std::swap(f.layer_s[0], f.layer_s[1]); }},
      {"equal bounds", [](FittedCells&, TestFit& f) { f.layer_s[1] = f.layer_s[2]; }},
      {"non-finite bound", [](FittedCells&, TestFit& f) { f.layer_s[0] = INFINITY; }},
      {"no cells", [](FittedCells&, TestFit& f) { f.layer_cells[1] = 0; }},
      {"cells beyond the array", [](FittedCells& c, TestFit&) { c.cell_count -= 1; }},
      {"first cell beyond the array", [](FittedCells&, TestFit& f) { f.layer_first_cell[1] = 7; }},
      {"negative first cell", [](FittedCells&, TestFit& f) { f.layer_first_cell[0] = -1; }},
  };
  for (const Damage& d : damages) {
    // A fresh fit per damage keeps exactly one thing wrong. Two layers of 1 and 2 cells per face
    // edge give 6 and 24 cells, with first cells 0 and 6 and 30 cells in all. Moving layer 1's
    // first cell to 7 makes it end at 31, past the array.
    TestFit fit({1.1, 1.4, 2.0}, {1, 2}, 3);
    FittedCells cells = fit.view();
    d.apply(cells, fit);
    EXPECT_THROW(FittedPotential(cells, exact, full), std::invalid_argument) << d.what;
  }
  // The undamaged fit must be accepted, so each throw above comes from its own damage and not from
  // the base fit.
  TestFit fit({1.1, 1.4, 2.0}, {1, 2}, 3);
  EXPECT_NO_THROW(FittedPotential(fit.view(), exact, full));
  EXPECT_THROW(FittedPotential(fit.view(), full, exact), std::invalid_argument)
      << "exact part above the full field";
}

}  // namespace
