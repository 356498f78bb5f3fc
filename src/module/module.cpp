// Entry point of velmaris_harmonics_native. The module refuses to load unless
// it runs on the interpreter it was built for, beside asset_asrl of exactly the
// version whose interfaces it implements, sharing that package's type
// registry; it then defines acceleration_function, asset_version and
// __version__.

#include <Python.h>

#include <cerrno>
#include <exception>

#include <stdexcept>
#include <string>

#include <pybind11/eigen.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "interpreter_version.hpp"
#include "make_acceleration_function.hpp"
#include "make_fitted_acceleration_function.hpp"
#include "mapped_file.hpp"
#include "module_docstrings.hpp"

namespace py = pybind11;

#ifndef VELMARIS_VERSION
#error "the build passes the package's version as VELMARIS_VERSION"
#endif

static_assert(PY_MAJOR_VERSION == 3 && PY_MINOR_VERSION == 11,
              "the module is built for CPython 3.11 only");

namespace {

constexpr const char* module_name = "velmaris_harmonics_native";
constexpr const char* asset_package = "asset_asrl";
constexpr const char* required_asset_version = "0.5.1";

void require_asset_version() {
  const py::object metadata = py::module_::import("importlib.metadata");
  const std::string installed = metadata.attr("version")(asset_package).cast<std::string>();
  if (installed != required_asset_version) {
    throw std::runtime_error("velmaris-harmonics-native requires the asset_asrl 0.5.1 pip wheel");
  }
}

// asset_asrl's extension registers its classes in the shared registry while
// it is imported; a build against another binding-layer ABI or other headers
// registers none that this module can find.
void require_registered_function_class() {
  py::module_::import(asset_package);
  if (py::detail::get_type_info(typeid(velmaris::GenericFunction)) == nullptr) {
    throw std::runtime_error(
        "ASSET ABI mismatch: build with the pinned ASSET headers and matching Clang/pybind11 "
        "settings");
  }
}

void initialize(py::module_& m) {
  require_asset_version();
  require_registered_function_class();
  m.def("acceleration_function", &velmaris::make_acceleration_function, py::arg("C"),
        py::arg("S"), py::arg("degree"), py::arg("order"), py::pos_only(),
        velmaris::acceleration_function_docstring);
  m.def("fitted_acceleration_function", &velmaris::make_fitted_acceleration_function,
        py::arg("path"), py::arg("coefficients_offset"), py::arg("p"), py::arg("cell_count"),
        py::arg("layer_s"), py::arg("layer_cells"), py::arg("layer_first_cell"),
        py::arg("exact_degree"), py::arg("C"), py::arg("S"), py::arg("degree"), py::arg("order"),
        py::pos_only(), velmaris::fitted_acceleration_function_docstring);
  // A file that cannot be mapped is Python's OSError of the system's error
  // number (FileNotFoundError for a missing file), naming the file. Local to
  // this module, so no other module's exceptions pass through it.
  py::register_local_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const velmaris::FileMappingError& e) {
      errno = e.code().value();
      PyErr_SetFromErrnoWithFilename(PyExc_OSError, e.path().c_str());
    }
  });
  m.attr("asset_version") = required_asset_version;
  m.attr("__version__") = VELMARIS_VERSION;
}

}  // namespace

extern "C" PYBIND11_EXPORT PyObject* PyInit_velmaris_harmonics_native() {
  const char* version_text = Py_GetVersion();
  if (!velmaris::interpreter_version_matches(version_text)) {
    PyErr_SetString(PyExc_ImportError, velmaris::version_mismatch_message(version_text).c_str());
    return nullptr;
  }
  py::detail::get_internals();
  static PyModuleDef definition{};
  auto m = py::module_::create_extension_module(module_name, velmaris::module_docstring,
                                                 &definition);
  try {
    initialize(m);
    return m.release().ptr();
  } catch (py::error_already_set& e) {
    py::raise_from(e, PyExc_ImportError, "initialization failed");
    return nullptr;
  } catch (const std::exception& e) {
    py::set_error(PyExc_ImportError, e.what());
    return nullptr;
  }
}
