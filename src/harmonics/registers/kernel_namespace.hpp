#pragma once
// The namespace of the evaluation kernels, one per instruction set.
//
// The kernels are inline functions and templates. A translation unit built for
// AVX-512 instantiates them with wider instructions; were those instances in
// the same namespace as the AVX2 ones, the linker would merge them by name and
// might hand an AVX-512 copy to AVX2 code, which then faults on a processor
// without AVX-512. So every kernel header opens
//   namespace velmaris { inline namespace VELMARIS_KERNELS { ... } }
// and the AVX-512 unit defines VELMARIS_KERNELS as avx512_kernels: its
// instances get names of their own, while callers still write velmaris::X.

#ifndef VELMARIS_KERNELS
#define VELMARIS_KERNELS avx2_kernels
#endif
