#pragma once
// The jet's coefficient order written out by hand, so that the tests can
// locate monomials without going through the product code's own tables.

#include <array>
#include <initializer_list>

namespace velmaris_test {

struct Monomial {
  int x, y, z;
  int degree() const { return x + y + z; }
};

inline constexpr std::array<Monomial, 20> monomials = {{
    {0, 0, 0},                                                   // 0
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1},                             // 1-3
    {2, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 2, 0}, {0, 1, 1}, {0, 0, 2},  // 4-9
    {3, 0, 0}, {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 1, 1},       // 10-14
    {1, 0, 2}, {0, 3, 0}, {0, 2, 1}, {0, 1, 2}, {0, 0, 3},       // 15-19
}};

// Coefficients of a jet of order 1, 2, 3.
inline constexpr int size_of_order(int k) { return k == 1 ? 4 : k == 2 ? 10 : 20; }

// Position of x^a y^b z^c in the list, or -1.
inline int index_of(int a, int b, int c) {
  for (int i = 0; i < 20; ++i) {
    if (monomials[i].x == a && monomials[i].y == b && monomials[i].z == c) return i;
  }
  return -1;
}

// a! b! c!
inline double factorial_weight(int a, int b, int c) {
  const double factorial[] = {1.0, 1.0, 2.0, 6.0};
  return factorial[a] * factorial[b] * factorial[c];
}

// Index of the monomial d^k U / dx_i dx_j ... for the given axes (0, 1, 2).
inline int index_of_axes(std::initializer_list<int> axes) {
  int e[3] = {0, 0, 0};
  for (int axis : axes) ++e[axis];
  return index_of(e[0], e[1], e[2]);
}

inline double weight_of_axes(std::initializer_list<int> axes) {
  int e[3] = {0, 0, 0};
  for (int axis : axes) ++e[axis];
  return factorial_weight(e[0], e[1], e[2]);
}

}  // namespace velmaris_test
