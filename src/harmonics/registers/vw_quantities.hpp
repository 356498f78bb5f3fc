#pragma once
// V and W together as one number type of the recursion. Both take the same
// steps with the same factor jets, so a kernel holds them as one jet whose
// coefficients carry both, in one of three layouts:
//   VWPair<T>  V and W in two registers of the lane type T, one point per
//              lane (T = double, __m256d: four points, __m512d: eight);
//   __m512d    V of four points in the lower half, their W in the upper
//              (registers_avx512.hpp);
//   __m128d    one point's V in lane 0, its W in lane 1 (registers_avx2.hpp).
// VW<Q> says, for a layout Q, what the steps need beyond the arithmetic of
// register_traits.hpp: the lane type of the factor jets (XR, YR, ZR, rho) that
// multiply it, the lane type of the sum U, and the few moves between V and W.
// Every lane performs the one-point chain of operations, so every layout gives
// the same bits.

#include "registers/kernel_namespace.hpp"
#include "registers/register_traits.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <class T>
struct VWPair {
  T v;
  T w;
};

template <class T>
struct RegisterTraits<VWPair<T>> {
  using Q = VWPair<T>;
  using L = RegisterTraits<T>;
  static Q set1(double value) { return {L::set1(value), L::set1(value)}; }
  static Q zero() { return {L::zero(), L::zero()}; }
  static Q add(Q a, Q b) { return {L::add(a.v, b.v), L::add(a.w, b.w)}; }
  static Q sub(Q a, Q b) { return {L::sub(a.v, b.v), L::sub(a.w, b.w)}; }
  static Q mul(Q a, Q b) { return {L::mul(a.v, b.v), L::mul(a.w, b.w)}; }
};

// b * a + r for V and for W, where a is a factor jet's coefficient: one value
// for both, loaded once.
template <class T>
inline VWPair<T> multiply_add(VWPair<T> b, T a, VWPair<T> r) {
  return {RegisterTraits<T>::fmadd(b.v, a, r.v), RegisterTraits<T>::fmadd(b.w, a, r.w)};
}

template <class Q>
struct VW;

template <class T>
struct VW<VWPair<T>> {
  using Q = VWPair<T>;
  using Factor = T;  // lane type of the factor jets
  using Sum = T;     // lane type of U
  static Factor factor(T points) { return points; }
  static Q v_only(T v) { return {v, RegisterTraits<T>::zero()}; }
  static Q swap_v_and_w(Q q) { return {q.w, q.v}; }
  // (x.V - y.V, x.W + y.W)
  static Q subtract_add(Q x, Q y) { return {RegisterTraits<T>::sub(x.v, y.v), RegisterTraits<T>::add(x.w, y.w)}; }
  // C beside V, S beside W.
  static Q coefficients(double C, double S) { return {RegisterTraits<T>::set1(C), RegisterTraits<T>::set1(S)}; }
  static Sum v_part(Q q) { return q.v; }
  static Sum w_part(Q q) { return q.w; }
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
