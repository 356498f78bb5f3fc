#pragma once
// A recursion step is one flat stretch of vector code only when every chain
// and lambda inside it is inlined; left to itself the compiler outlines some
// of the longer order-3 chains and pays a call and spills for each.
#define VELMARIS_FLATTEN __attribute__((flatten))
