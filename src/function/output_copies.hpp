#pragma once
// The one way an evaluation's outputs are copied out: a vector of three, and
// a column-major 3 x 3 matrix into any view with element (i, j), of doubles
// or of lane arrays.

namespace velmaris {

template <class T>
inline void copy_vector(const T* from, T* to) {
  for (int k = 0; k < 3; ++k) to[k] = from[k];
}

template <class T, class MatrixTarget>
inline void copy_matrix(const T* from, const MatrixTarget& to) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) to(i, j) = from[i + 3 * j];
}

}  // namespace velmaris
