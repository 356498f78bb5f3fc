# A static library of numeric code. Its square roots are the bare
# instruction: without errno there is no domain branch, and the correctly
# rounded result is the same.
function(velmaris_numeric_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PUBLIC -fno-math-errno)
endfunction()
