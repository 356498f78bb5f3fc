#pragma once
// Truncated Taylor polynomials in the three position increments (x, y, z),
// of order 1, 2 or 3, with the operations the potential recursion needs.
//
// A jet's coefficients are of a lane type T (register_traits.hpp): a double
// for one point's jet, a vector register for several points' jets side by
// side, coefficient i of all of them in one register. The jet names no
// instruction set: the register layer supplies every operation on T. Every
// operation below is written once over T, and each lane performs exactly the
// double's chain of operations, so lane l of any width is the one-point jet
// to the bit.

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "registers/kernel_namespace.hpp"
#include "registers/register_traits.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// Exponents of one monomial x^x y^y z^z.
struct Exponents {
  int x = 0;
  int y = 0;
  int z = 0;

  constexpr Exponents operator+(const Exponents& other) const {
    return {x + other.x, y + other.y, z + other.z};
  }
  constexpr int total_degree() const { return x + y + z; }
  constexpr bool operator==(const Exponents& other) const {
    return x == other.x && y == other.y && z == other.z;
  }
};

// Number of coefficients of a jet of the given order: 4, 10 or 20.
constexpr int jet_size(int order) { return (order + 1) * (order + 2) * (order + 3) / 6; }

constexpr int max_jet_order = 3;
constexpr int max_jet_size = jet_size(max_jet_order);

// The fixed monomial order: graded by total degree; within a degree by the
// exponent of x descending, then the exponent of y descending.
inline constexpr std::array<Exponents, max_jet_size> monomial_exponents = {{
    {0, 0, 0},
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
    {2, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 2, 0}, {0, 1, 1}, {0, 0, 2},
    {3, 0, 0}, {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 1, 1},
    {1, 0, 2}, {0, 3, 0}, {0, 2, 1}, {0, 1, 2}, {0, 0, 3},
}};

// Index of the monomial x^a y^b z^c, or -1 when it has no place in an
// order-3 jet.
constexpr std::int32_t coefficient_index(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (a < 0 || b < 0 || c < 0 || a > max_jet_order || b > max_jet_order || c > max_jet_order ||
      a + b + c > max_jet_order) {
    return -1;
  }
  for (std::int32_t i = 0; i < max_jet_size; ++i) {
    if (monomial_exponents[i] == Exponents{a, b, c}) return i;
  }
  return -1;
}

constexpr std::int32_t coefficient_index(const Exponents& e) { return coefficient_index(e.x, e.y, e.z); }

constexpr Exponents unit_exponents(int axis) {
  return {axis == 0 ? 1 : 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0};
}

// a! b! c!: the factor between a Taylor coefficient and the partial derivative.
constexpr double derivative_weight(const Exponents& e) {
  constexpr double factorial[] = {1.0, 1.0, 2.0, 6.0};
  return factorial[e.x] * factorial[e.y] * factorial[e.z];
}

using ProductTable = std::array<std::array<std::int32_t, max_jet_size>, max_jet_size>;

// Entry (i, j): index of the product of monomials i and j, or -1 where that
// product has total degree above 3.
constexpr ProductTable make_product_table() {
  ProductTable table{};
  for (int i = 0; i < max_jet_size; ++i) {
    for (int j = 0; j < max_jet_size; ++j) {
      table[i][j] = coefficient_index(monomial_exponents[i] + monomial_exponents[j]);
    }
  }
  return table;
}

inline constexpr ProductTable product_table = make_product_table();

template <int K, class T = double>
struct TaylorJet {
  static_assert(K >= 1 && K <= max_jet_order, "jets exist for orders 1, 2 and 3");
  static constexpr int order = K;
  static constexpr int size = jet_size(K);
  using Scalar = T;

  std::array<T, size> c{};

  static constexpr TaylorJet zero() { return TaylorJet{}; }

  static constexpr TaylorJet constant(T value) {
    TaylorJet jet{};
    jet.c[0] = value;
    return jet;
  }

  // The seeded jet of one position coordinate: value and unit first derivative.
  static constexpr TaylorJet variable(int axis, T value) {
    TaylorJet jet{};
    jet.c[0] = value;
    jet.c[1 + axis] = RegisterTraits<T>::set1(1.0);
    return jet;
  }

  // One one-point jet per lane, in lane order.
  template <class... PointJets>
  static TaylorJet from(const PointJets&... points) {
    static_assert(sizeof...(PointJets) == RegisterTraits<T>::width, "one jet per lane");
    TaylorJet lanes;
    for (int i = 0; i < size; ++i) lanes.c[i] = RegisterTraits<T>::from_lanes(points[i]...);
    return lanes;
  }

  // Lane l as a one-point jet.
  TaylorJet<K> lane(int l) const {
    TaylorJet<K> jet;
    for (int i = 0; i < size; ++i) jet.c[i] = RegisterTraits<T>::get(c[i], l);
    return jet;
  }

  constexpr T operator[](int i) const { return c[i]; }
  constexpr T& operator[](int i) { return c[i]; }
};

template <int K, class T>
inline TaylorJet<K, T> operator+(const TaylorJet<K, T>& a, const TaylorJet<K, T>& b) {
  TaylorJet<K, T> r;
  for (int i = 0; i < TaylorJet<K, T>::size; ++i) r.c[i] = RegisterTraits<T>::add(a.c[i], b.c[i]);
  return r;
}

template <int K, class T>
inline TaylorJet<K, T> operator-(const TaylorJet<K, T>& a, const TaylorJet<K, T>& b) {
  TaylorJet<K, T> r;
  for (int i = 0; i < TaylorJet<K, T>::size; ++i) r.c[i] = RegisterTraits<T>::sub(a.c[i], b.c[i]);
  return r;
}

template <int K, class T>
inline TaylorJet<K, T> operator*(T s, const TaylorJet<K, T>& a) {
  TaylorJet<K, T> r;
  for (int i = 0; i < TaylorJet<K, T>::size; ++i) r.c[i] = RegisterTraits<T>::mul(s, a.c[i]);
  return r;
}

namespace detail {

struct ProductTerm {
  std::int8_t i;
  std::int8_t j;
  std::int8_t k;
};

template <int K>
constexpr int product_term_count() {
  int count = 0;
  for (int i = 0; i < jet_size(K); ++i) {
    for (int j = 0; j < jet_size(K); ++j) {
      const int k = product_table[i][j];
      if (k >= 0 && k < jet_size(K)) ++count;
    }
  }
  return count;
}

// The table's entries that a product of order K uses, in the table's own
// visiting order (i outer, j inner), so that every coefficient receives its
// contributions in the same sequence as the full table walk.
template <int K>
constexpr std::array<ProductTerm, product_term_count<K>()> make_product_terms() {
  std::array<ProductTerm, product_term_count<K>()> terms{};
  int n = 0;
  for (int i = 0; i < jet_size(K); ++i) {
    for (int j = 0; j < jet_size(K); ++j) {
      const int k = product_table[i][j];
      if (k >= 0 && k < jet_size(K)) {
        terms[n++] = {static_cast<std::int8_t>(i), static_cast<std::int8_t>(j),
                      static_cast<std::int8_t>(k)};
      }
    }
  }
  return terms;
}

template <int K>
inline constexpr auto product_terms = make_product_terms<K>();

struct FactorPair {
  std::int8_t i;
  std::int8_t j;
};

template <int K, int k>
constexpr int coefficient_term_count() {
  int count = 0;
  for (const ProductTerm& t : product_terms<K>) count += t.k == k;
  return count;
}

// The terms that make coefficient k of a product of order K, in the order the
// table walk adds them (ascending i): one fused multiply-add chain.
template <int K, int k>
constexpr std::array<FactorPair, coefficient_term_count<K, k>()> make_coefficient_terms() {
  std::array<FactorPair, coefficient_term_count<K, k>()> terms{};
  int n = 0;
  for (const ProductTerm& t : product_terms<K>)
    if (t.k == k) terms[n++] = {t.i, t.j};
  return terms;
}

template <int K, int k>
inline constexpr auto coefficient_terms = make_coefficient_terms<K, k>();

template <int K, class T, std::size_t... I>
inline void accumulate_product_terms(const T* a, const T* b, T* r, std::index_sequence<I...>) {
  constexpr auto& terms = product_terms<K>;
  ((r[terms[I].k] = RegisterTraits<T>::fmadd(b[terms[I].j], a[terms[I].i], r[terms[I].k])), ...);
}

template <int K, int k, class A, class B, std::size_t... I>
inline B coefficient_chain(const A* a, const B* b, std::index_sequence<I...>) {
  constexpr auto& terms = coefficient_terms<K, k>;
  B r = RegisterTraits<B>::zero();
  ((r = multiply_add(b[terms[I].j], a[terms[I].i], r)), ...);
  return r;
}

template <int N, class Visit, std::size_t... I>
inline void visit_descending(Visit&& visit, std::index_sequence<I...>) {
  (visit(std::integral_constant<int, N - 1 - static_cast<int>(I)>{}), ...);
}

}  // namespace detail

// Truncated product. Unrolled over the used table entries only; each result
// coefficient is built by the same chain of fused multiply-adds as the table
// walk (r[k] = b[j] * a[i] + r[k] for i, then j, ascending), so results are
// bit-identical to it.
template <int K, class T>
inline TaylorJet<K, T> jet_multiply(const TaylorJet<K, T>& a, const TaylorJet<K, T>& b) {
  TaylorJet<K, T> r = TaylorJet<K, T>::zero();
  detail::accumulate_product_terms<K>(
      a.c.data(), b.c.data(), r.c.data(),
      std::make_index_sequence<detail::product_terms<K>.size()>{});
  return r;
}

// Coefficient k of jet_multiply(a, b) alone, by the same chain of fused
// multiply-adds. A recursion step can then finish one coefficient of its new
// jets before it starts the next, and hold only that coefficient's sums in
// registers. The second factor may carry more than one quantity per lane
// (vw_quantities.hpp): each is multiplied by a's coefficients by its own chain.
template <int k, int K, class A, class B>
inline B product_coefficient(const TaylorJet<K, A>& a, const TaylorJet<K, B>& b) {
  return detail::coefficient_chain<K, k>(
      a.c.data(), b.c.data(), std::make_index_sequence<detail::coefficient_terms<K, k>.size()>{});
}

// Calls visit(std::integral_constant<int, k>) for k = N_K - 1 down to 0.
// Coefficient k of a product reads only coefficients of its factors whose
// monomials divide monomial k, so a step that visits the coefficients in this
// order may overwrite coefficient k of a factor as soon as it is done with k.
template <int K, class Visit>
inline void for_each_coefficient_descending(Visit&& visit) {
  detail::visit_descending<jet_size(K)>(visit, std::make_index_sequence<jet_size(K)>{});
}

// The first three binomial coefficients of (1 + h)^p: p, p(p-1)/2,
// p(p-1)(p-2)/6, each rounded as written here and nowhere else.
struct BinomialFactors {
  double c[3];

  explicit BinomialFactors(double p) {
    c[0] = p;
    c[1] = p * ((p - 1.0) * 0.5);
    c[2] = c[1] * ((p - 2.0) / 3.0);
  }
};

// a^p by the binomial series of (1 + h)^p, h = a / a0 - 1, truncated after h^K
// (exact at order K because h has no constant term), scaled by pow(a0, p)
// (the standard library's, lane by lane).
template <int K, class T>
TaylorJet<K, T> jet_power(const TaylorJet<K, T>& a, double p) {
  using L = RegisterTraits<T>;
  constexpr int N = TaylorJet<K, T>::size;
  const T q = L::div(L::set1(1.0), a.c[0]);
  TaylorJet<K, T> h = TaylorJet<K, T>::zero();
  for (int i = 1; i < N; ++i) h.c[i] = L::mul(a.c[i], q);

  const BinomialFactors binomial(p);
  TaylorJet<K, T> power = TaylorJet<K, T>::constant(L::set1(1.0));
  TaylorJet<K, T> sum = power;
  for (int k = 1; k <= K; ++k) {
    power = jet_multiply(power, h);
    const T factor = L::set1(binomial.c[k - 1]);
    for (int i = 0; i < N; ++i) sum.c[i] = L::add(sum.c[i], L::mul(factor, power.c[i]));
  }
  return L::pow(a.c[0], p) * sum;
}

// The partial derivative d^(x+y+z) f / dx^x dy^y dz^z at the expansion point.
template <int K>
constexpr double derivative(const TaylorJet<K>& jet, const Exponents& e) {
  return derivative_weight(e) * jet.c[coefficient_index(e)];
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
