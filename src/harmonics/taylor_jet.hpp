#pragma once
// Truncated Taylor polynomials in the three position increments (x, y, z),
// of order 1, 2 or 3, with the operations the potential recursion needs.

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace velmaris {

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

template <int K>
struct TaylorJet {
  static_assert(K >= 1 && K <= max_jet_order, "jets exist for orders 1, 2 and 3");
  static constexpr int order = K;
  static constexpr int size = jet_size(K);

  std::array<double, size> c{};

  static constexpr TaylorJet zero() { return TaylorJet{}; }

  static constexpr TaylorJet constant(double value) {
    TaylorJet jet{};
    jet.c[0] = value;
    return jet;
  }

  // The seeded jet of one position coordinate: value and unit first derivative.
  static constexpr TaylorJet variable(int axis, double value) {
    TaylorJet jet{};
    jet.c[0] = value;
    jet.c[1 + axis] = 1.0;
    return jet;
  }

  constexpr double operator[](int i) const { return c[i]; }
  constexpr double& operator[](int i) { return c[i]; }
};

template <int K>
TaylorJet<K> operator+(const TaylorJet<K>& a, const TaylorJet<K>& b) {
  TaylorJet<K> r;
  for (int i = 0; i < TaylorJet<K>::size; ++i) r.c[i] = a.c[i] + b.c[i];
  return r;
}

template <int K>
TaylorJet<K> operator-(const TaylorJet<K>& a, const TaylorJet<K>& b) {
  TaylorJet<K> r;
  for (int i = 0; i < TaylorJet<K>::size; ++i) r.c[i] = a.c[i] - b.c[i];
  return r;
}

template <int K>
TaylorJet<K> operator*(double s, const TaylorJet<K>& a) {
  TaylorJet<K> r;
  for (int i = 0; i < TaylorJet<K>::size; ++i) r.c[i] = s * a.c[i];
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

template <int K, std::size_t... T>
inline void accumulate_product_terms(const double* a, const double* b, double* r,
                                     std::index_sequence<T...>) {
  constexpr auto& terms = product_terms<K>;
  ((r[terms[T].k] = std::fma(b[terms[T].j], a[terms[T].i], r[terms[T].k])), ...);
}

}  // namespace detail

// Truncated product. Unrolled over the used table entries only; each result
// coefficient is built by the same chain of fused multiply-adds as the table
// walk (r[k] = b[j] * a[i] + r[k] for i, then j, ascending), so results are
// bit-identical to it.
template <int K>
inline TaylorJet<K> jet_multiply(const TaylorJet<K>& a, const TaylorJet<K>& b) {
  TaylorJet<K> r{};
  detail::accumulate_product_terms<K>(
      a.c.data(), b.c.data(), r.c.data(),
      std::make_index_sequence<detail::product_terms<K>.size()>{});
  return r;
}

// a^p by the binomial series of (1 + h)^p, h = a / a0 - 1, truncated after h^K
// (exact at order K because h has no constant term), scaled by pow(a0, p).
template <int K>
TaylorJet<K> jet_power(const TaylorJet<K>& a, double p) {
  const double a0 = a.c[0];
  const double q = 1.0 / a0;
  TaylorJet<K> h{};
  for (int i = 1; i < TaylorJet<K>::size; ++i) h.c[i] = a.c[i] * q;

  const double c1 = p;
  const double c2 = p * ((p - 1.0) * 0.5);
  const double c3 = c2 * ((p - 2.0) / 3.0);
  const double binomial[] = {c1, c2, c3};

  TaylorJet<K> power = TaylorJet<K>::constant(1.0);
  TaylorJet<K> sum = TaylorJet<K>::constant(1.0);
  for (int k = 1; k <= K; ++k) {
    power = jet_multiply(power, h);
    for (int i = 0; i < TaylorJet<K>::size; ++i) sum.c[i] = sum.c[i] + binomial[k - 1] * power.c[i];
  }
  return std::pow(a0, p) * sum;
}

// The partial derivative d^(x+y+z) f / dx^x dy^y dz^z at the expansion point.
template <int K>
constexpr double derivative(const TaylorJet<K>& jet, const Exponents& e) {
  return derivative_weight(e) * jet.c[coefficient_index(e)];
}

}  // namespace velmaris
