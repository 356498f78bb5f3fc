#pragma once
// A fitted field: inside the shell, the exact series up to a low degree plus
// a residual fitted by tensor Chebyshev polynomials on a cubed sphere in
// layers of s = 1/|x| (fitted_cells.hpp); outside it, the exact series of the
// full degree and order. The acceleration, Jacobian and adjoint Hessian are
// the exact derivatives of that one potential, read from its Taylor jet as
// the exact field's are (evaluation/jet_readout.hpp), so the outputs have
// the exact field's layout (evaluation/field_outputs.hpp). The cells are
// viewed, not copied; an evaluation takes no heap memory.

#include <cmath>
#include <cstdint>

#include "evaluation/field_outputs.hpp"
#include "evaluation/harmonics.hpp"
#include "evaluation/jet_readout.hpp"
#include "evaluation/point_runner.hpp"
#include "fitted/cell_location.hpp"
#include "fitted/chebyshev_sum.hpp"
#include "fitted/cube_face.hpp"
#include "fitted/fitted_cells.hpp"
#include "fitted/local_coordinate_jets.hpp"
#include "jets/taylor_jet.hpp"
#include "recursion/potential_jet.hpp"

namespace velmaris {

struct FittedPotential {
  FittedCells cells;
  Harmonics exact;  // the series truncated at the fit's exact degree, used inside the shell
  Harmonics full;   // the series the fit was made from, used outside it

  // Throws std::invalid_argument when the arrays or the two fields do not fit
  // together.
  FittedPotential(const FittedCells& cells, Harmonics exact, Harmonics full);

  // s = 1/|x| as the shell test and the cell search take it.
  static double inverse_radius(const double* position) {
    const double r2 =
        position[0] * position[0] + position[1] * position[1] + position[2] * position[2];
    return 1.0 / std::sqrt(r2);
  }

  bool inside(const double* position) const { return cells.inside(inverse_radius(position)); }

  // The fitted residual alone as a jet of order K, at a point inside the shell.
  template <int K>
  TaylorJet<K> residual_jet(const double* position) const {
    return residual_jet<K>(position, inverse_radius(position));
  }

  // The same, given s = inverse_radius(position), which the caller has
  // already taken for the shell test.
  template <int K>
  TaylorJet<K> residual_jet(const double* position, double s) const {
    const std::int32_t face = cube_face(position);
    const ShellCoordinates<K> q = shell_coordinates<K>(position, face, s);
    const CellLocation cell = locate_cell(cells, face, q.xi.c[0], q.eta.c[0], s);
    LocalCoordinates<K> t = local_coordinates(q, cell);
    ChebyshevSeries<K> chebyshev[3];
    for (int d = 0; d < 3; ++d) {
      chebyshev_series(t.t[d].c[0], cells.p, chebyshev[d]);
      t.t[d].c[0] = 0.0;  // the increment dt
    }
    const TaylorJet<K> local =
        local_taylor_sum(cells.coefficients + cell.cell * cells.coefficients_per_cell(), cells.p,
                         chebyshev[0], chebyshev[1], chebyshev[2]);
    return compose(local, t.t);
  }

  // The total perturbing potential as a jet of order K: exact part plus
  // residual inside the shell, the full series outside. A rejected position
  // throws std::invalid_argument, as the exact field does.
  template <int K>
  TaylorJet<K> total_jet(const double* position) const {
    const double s = inverse_radius(position);
    if (!cells.inside(s)) {
      return potential_jet<K>(full.columns(), position[0], position[1], position[2]);
    }
    return inside_jet<K>(position, s);
  }

  // The outputs of order 1, 2 or 3 at one point (multipliers at order 3
  // only). Outside the shell these are the full field's to the bit.
  template <int Order>
  FieldOutputs<Order, double> evaluate_point(const double* position,
                                             const double* multipliers = nullptr) const {
    const double s = inverse_radius(position);
    if (!cells.inside(s)) return full.evaluate_point<Order>(position, multipliers);
    return read_outputs<Order>(inside_jet<Order>(position, s), multipliers);
  }

  // Points first .. last - 1 of `points` at the order Points::order, as the
  // group runner describes them (evaluation/group_runner.hpp), one at a time:
  // each point's outputs are evaluate_point's. A rejected point ends the run
  // once the caller's fail has seen it.
  template <class Points>
  void evaluate_points(Points& points, std::int32_t first, std::int32_t last) const {
    constexpr int order = Points::order;
    for (std::int32_t p = first; p < last; ++p)
      run_point(points, p,
                [this](const double* position, const double* multipliers,
                       FieldOutputs<order, double>& outputs) {
                  outputs = evaluate_point<order>(position, multipliers);
                });
  }

 private:
  // Exact part plus residual, at a point inside the shell whose s is given.
  template <int K>
  TaylorJet<K> inside_jet(const double* position, double s) const {
    return potential_jet<K>(exact.columns(), position[0], position[1], position[2]) +
           residual_jet<K>(position, s);
  }
};

}  // namespace velmaris
