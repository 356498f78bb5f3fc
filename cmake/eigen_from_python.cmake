# Eigen 3.4 comes from PyPI (cmeel-eigen) as a build requirement. Its
# CMake package lives under <site-packages>/cmeel.prefix, which no CMake
# search path names, so the build asks its own Python for every such prefix
# on its module path and hands them to find_package as hints. A system Eigen
# is still found where no Python package provides one.
if(NOT Python_EXECUTABLE)
  set(Python_FIND_VIRTUALENV FIRST)
  find_package(Python 3.11 COMPONENTS Interpreter)
endif()

set(VELMARIS_PYTHON_PREFIXES "")
if(Python_EXECUTABLE)
  execute_process(
    COMMAND "${Python_EXECUTABLE}" -c
      "import os, sys; print(';'.join(p for p in (os.path.join(d, 'cmeel.prefix') for d in sys.path if d) if os.path.isdir(p)))"
    OUTPUT_VARIABLE VELMARIS_PYTHON_PREFIXES
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(VELMARIS_PYTHON_PREFIXES "")
  endif()
endif()

find_package(Eigen3 3.4 REQUIRED NO_MODULE HINTS ${VELMARIS_PYTHON_PREFIXES})
message(STATUS "Eigen ${Eigen3_VERSION} from ${Eigen3_DIR}")
