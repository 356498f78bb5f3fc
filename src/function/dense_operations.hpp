#pragma once
// Dense matrix operations on the toolkit's matrices, through matrix views.
// They read nothing but their arguments; the target comes first and is
// updated in place.

#include "asset_abi/argument_records.hpp"

namespace velmaris {

void scale_matrix(const MatrixView& target, double factor);
void subtract_matrix(const MatrixView& target, const MatrixView& source);
void add_matrix(const MatrixView& target, const MatrixView& source);
void assign_matrix(const MatrixView& target, const MatrixView& source);

// Products written straight into the target: it must not overlap the operands.
void subtract_product(const MatrixView& target, const MatrixView& left, const MatrixView& right);
void add_product(const MatrixView& target, const MatrixView& left, const MatrixView& right);
void assign_product(const MatrixView& target, const MatrixView& left, const MatrixView& right);

// Products formed in a temporary first: the target may overlap the operands.
void subtract_product_buffered(const MatrixView& target, const MatrixView& left,
                               const MatrixView& right);
void add_product_buffered(const MatrixView& target, const MatrixView& left,
                          const MatrixView& right);
void assign_product_buffered(const MatrixView& target, const MatrixView& left,
                             const MatrixView& right);

}  // namespace velmaris
