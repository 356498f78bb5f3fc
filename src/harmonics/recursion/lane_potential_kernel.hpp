#pragma once
// The potential kernel of several points, one per lane, for one layout Q of
// V and W (vw_quantities.hpp): the jets and the arithmetic of each step of
// the recursion (potential_recursion.hpp), written once for every number
// type. Every recursion factor and coefficient is loaded once for all the
// lanes, and each lane performs exactly the one-point operations, so lane l
// of any layout is the one-point potential at point l to the bit.

#include <cstdint>

#include "jets/taylor_jet.hpp"
#include "recursion/compiler_hints.hpp"
#include "recursion/field_columns.hpp"
#include "recursion/potential_recursion.hpp"
#include "recursion/potential_seed.hpp"
#include "recursion/recursion_steps.hpp"
#include "registers/kernel_namespace.hpp"
#include "registers/vw_quantities.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int K, class Q>
class LanePotentialKernel {
 public:
  using Ops = VW<Q>;
  using Factor = typename Ops::Factor;
  using Sum = typename Ops::Sum;
  using FactorJet = TaylorJet<K, Factor>;
  using Jet = TaylorJet<K, Q>;
  using SumJet = TaylorJet<K, Sum>;

  explicit LanePotentialKernel(const PotentialSeed<K, Sum>& seed) : U_(SumJet::zero()) {
    for (int i = 0; i < Jet::size; ++i) {
      XR_.c[i] = Ops::factor(seed.XR.c[i]);
      YR_.c[i] = Ops::factor(seed.YR.c[i]);
      ZR_.c[i] = Ops::factor(seed.ZR.c[i]);
      rho_.c[i] = Ops::factor(seed.rho.c[i]);
      VW_.c[i] = Ops::v_only(seed.V00.c[i]);  // W(0, 0) = 0
    }
  }

  VELMARIS_FLATTEN void sectoral_step(double f) { velmaris::sectoral_step(XR_, YR_, f, VW_); }

  // One column per pass: its registers are full with one.
  static constexpr bool can_pair(std::int32_t) { return false; }

  // Column 1 never comes.
  template <int Column>
  void start_column() {
    VWn_[0] = VW_;
    VWn_[1] = Jet::zero();
  }

  void end_pass() {}

  template <int Slot>
  VELMARIS_FLATTEN void vertical_step(double a, double b, double, double) {
    velmaris::vertical_step(ZR_, rho_, RegisterTraits<Q>::set1(a), RegisterTraits<Q>::set1(b), VWn_[Slot],
                            VWn_[1 - Slot]);
  }

  // U += C V, then += S W: the column's term of degree n, the only one.
  template <int Slot>
  VELMARIS_FLATTEN void add_terms(const ColumnPass& pass, std::int32_t n, bool, bool) {
    const Q cs = Ops::coefficients(pass.C[0][n], pass.S[0][n]);
    for (int i = 0; i < Jet::size; ++i) {
      const Q products = RegisterTraits<Q>::mul(cs, VWn_[Slot].c[i]);
      U_.c[i] = RegisterTraits<Sum>::add(RegisterTraits<Sum>::add(U_.c[i], Ops::v_part(products)),
                               Ops::w_part(products));
    }
  }

  const SumJet& potential() const { return U_; }

 private:
  FactorJet XR_, YR_, ZR_, rho_;
  Jet VW_;      // (V, W)(m, m) of the current order
  Jet VWn_[2];  // the column's two degrees, by slot
  SumJet U_;
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
