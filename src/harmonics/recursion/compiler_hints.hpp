#pragma once
// Inlining that the kernels' speed depends on.

// A recursion step is one flat stretch of vector code only when every chain
// and lambda inside it is inlined; left to itself the compiler outlines some
// of the longer order-3 chains and pays a call and spills for each.
#define VELMARIS_FLATTEN __attribute__((flatten))

// The recursion's loop inlined into its caller, so that the kernel object is
// a local the compiler may keep partly in registers, instead of reaching every
// jet through a pointer after every step.
#define VELMARIS_ALWAYS_INLINE inline __attribute__((always_inline))
