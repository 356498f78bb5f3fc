#pragma once
// The records through which callers pass vectors and matrices by reference.
// The caller owns both the record and the storage it points to.

#include <cstddef>
#include <cstdint>

#include "registers/lane_arrays.hpp"

namespace velmaris {

// A vector passed by reference. Only the element pointer is read; the elements
// lie contiguously from it.
template <class Scalar>
struct VectorView {
  Scalar* data;
  std::int64_t size;

  Scalar& operator[](std::int64_t i) const { return data[i]; }
};

// A column-major dense matrix with contiguous columns: element (i, j) lies at
// data + i + j * col_stride.
struct MatrixView {
  double* data;
  std::int64_t rows;
  std::int64_t cols;
  std::int64_t col_stride;

  double& operator()(std::int64_t i, std::int64_t j) const { return data[i + j * col_stride]; }
};

static_assert(offsetof(MatrixView, data) == 0);
static_assert(offsetof(MatrixView, rows) == 8);
static_assert(offsetof(MatrixView, cols) == 16);
static_assert(offsetof(MatrixView, col_stride) == 24);
static_assert(sizeof(MatrixView) == 32);

// A lane vector passed by reference: the record starts with the pointer to its
// three lane arrays, and only that pointer is read.
template <class Array>
struct LaneVectorView {
  Array* data;
};

static_assert(offsetof(LaneVectorView<LaneArray<4>>, data) == 0);

// A matrix of lane arrays passed by reference, laid out like the matrix
// view: element (r, c) is the lane array at data + r + c * col_stride, the
// stride counted in lane arrays. Only the pointer and the stride are read.
struct LaneMatrixView {
  LaneArray<4>* data;
  std::int64_t rows;
  std::int64_t cols;
  std::int64_t col_stride;

  LaneArray<4>& operator()(std::int64_t r, std::int64_t c) const {
    return data[r + c * col_stride];
  }
};

static_assert(offsetof(LaneMatrixView, data) == 0);
static_assert(offsetof(LaneMatrixView, rows) == 8);
static_assert(offsetof(LaneMatrixView, cols) == 16);
static_assert(offsetof(LaneMatrixView, col_stride) == 24);
static_assert(sizeof(LaneMatrixView) == 32);

}  // namespace velmaris
