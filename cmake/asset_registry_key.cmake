# The binding layer keeps its type registry under a key named after the
# compiler, standard library and C++ ABI version of the build; modules find
# each other's classes only under the same key. asset_asrl 0.5.1's Linux wheel
# was built with clang on libstdc++ (C++ ABI 1002), so its key is
# "__pybind11_internals_v4_clang_libstdcpp_cxxabi1002__". g++ and clang++ lay
# out the registry's shared records identically on libstdc++ and the Itanium
# C++ ABI, and the binding layer lets a build name a compatible compiler
# itself; so every build that must meet that wheel (the product, whichever
# compiler builds it, and the stand-in) names clang and ABI 1002.
function(use_asset_registry_key target)
  target_compile_definitions(${target} PRIVATE
    PYBIND11_COMPILER_TYPE="_clang"
    PYBIND11_BUILD_ABI="_cxxabi1002")
endfunction()
