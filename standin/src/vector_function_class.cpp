// asset_asrl.VectorFunction: the class registered for GenericFunction<-1,-1>,
// reaching the model only through its interfaces.

#include <stdexcept>

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "standin_bindings.hpp"

namespace py = pybind11;

namespace asset_standin {
namespace {

using Vector3 = Eigen::Vector3d;
using Matrix3 = Eigen::Matrix3d;
using Lanes = Eigen::Matrix<double, 4, 3, Eigen::RowMajor>;

// Views borrow the Eigen object's storage without copying, so the model writes straight into the
// caller's vector or matrix, which must outlive the call.
ASSET::VectorView<const double> in(const Vector3& v) { return {v.data(), 3}; }
ASSET::VectorView<double> out(Vector3& v) { return {v.data(), 3}; }
ASSET::MatrixView out(Matrix3& m) { return {m.data(), 3, 3, 3}; }

Vector3 compute(const GenericFunction& f, const Vector3& x) {
  // Outputs start at zero, so any element the model leaves unwritten reads as 0.
  Vector3 fx = Vector3::Zero();
  model_of(f).evaluate(in(x), out(fx));
  return fx;
}

Matrix3 jacobian(const GenericFunction& f, const Vector3& x) {
  Vector3 fx = Vector3::Zero();
  Matrix3 jx = Matrix3::Zero();
  // evaluate_jacobian takes both a value and a Jacobian output, so the value is computed as well
  // and then dropped.
  model_of(f).evaluate_jacobian(in(x), out(fx), out(jx));
  return jx;
}

// Holds all four results of one evaluate_adjoints call, zeroed beforehand; each binding returns
// only the parts it needs.
struct Adjoints {
  Vector3 value = Vector3::Zero();
  Matrix3 jacobian = Matrix3::Zero();
  Vector3 gradient = Vector3::Zero();
  Matrix3 hessian = Matrix3::Zero();
};

Adjoints adjoints(const GenericFunction& f, const Vector3& x, const Vector3& l) {
  Adjoints a;
  model_of(f).evaluate_adjoints(in(x), out(a.value), out(a.jacobian), out(a.gradient),
                                out(a.hessian), in(l));
  return a;
}

// Turns four rows into lane form: arrays[k] holds coordinate k of all four points, so row l,
// column k becomes arrays[k].lane[l].
void to_lane_arrays(const Lanes& rows, ASSET::LaneArray<4>* arrays) {
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 4; ++l) arrays[k].lane[l] = rows(l, k);
}

py::array_t<double> lane_vector(const ASSET::LaneArray<4>* arrays) {
  py::array_t<double> result({4, 3});
  auto r = result.mutable_unchecked<2>();
  for (int l = 0; l < 4; ++l)
    for (int k = 0; k < 3; ++k) r(l, k) = arrays[k].lane[l];
  return result;
}

py::array_t<double> lane_matrix(const ASSET::LaneArray<4>* arrays) {
  py::array_t<double> result({4, 3, 3});
  auto r = result.mutable_unchecked<3>();
  for (int l = 0; l < 4; ++l)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r(l, i, j) = arrays[i + 3 * j].lane[l];
  return result;
}

py::list computeall_lanes(const GenericFunction& f, const Lanes& X, const Lanes& L) {
  // The empty braces zero every output lane array; to_lane_arrays fills the inputs.
  ASSET::LaneArray<4> x[3], lm[3], fx[3] = {}, jx[9] = {}, ag[3] = {}, ah[9] = {};
  to_lane_arrays(X, x);
  to_lane_arrays(L, lm);
  // A single call evaluates four points, one per lane.
  model_of(f).evaluate_adjoints_lanes({x}, {fx}, {jx, 3, 3, 3}, {ag}, {ah, 3, 3, 3}, {lm});
  py::list result;
  result.append(lane_vector(fx));
  result.append(lane_matrix(jx));
  result.append(lane_vector(ag));
  result.append(lane_matrix(ah));
  return result;
}

// clone_to_function fills copy from the model, and initialize_from_model must then run before the
// copy is returned.
GenericFunction clone(const GenericFunction& f) {
  GenericFunction copy;
  model_of(f).clone_to_function(copy);
  copy.initialize_from_model();
  return copy;
}

}  // namespace

const GenericFunction::Concept& model_of(const GenericFunction& f) {
  // Every binding reaches the model through here, so calling any method on a function without one
  // raises ValueError in Python, since pybind11 maps invalid_argument to ValueError.
  if (!f.model) throw std::invalid_argument("VectorFunction has no model");
  return *f.model;
}

void register_vector_function(py::module_& m) {
  py::class_<GenericFunction> cls(m, "VectorFunction");
  // Setting __module__ makes Python report the class as asset_asrl.VectorFunction rather than as
  // part of _asset.
  cls.attr("__module__") = "asset_asrl";
  cls.def("compute", &compute)
      .def("jacobian", &jacobian)
      .def("adjointgradient",
           [](const GenericFunction& f, const Vector3& x, const Vector3& l) {
             // Each adjoint binding runs the full evaluate_adjoints and keeps only one of its
             // results.
             return adjoints(f, x, l).gradient;
           })
      .def("adjointhessian",
           [](const GenericFunction& f, const Vector3& x, const Vector3& l) {
             return adjoints(f, x, l).hessian;
           })
      .def("computeall",
           [](const GenericFunction& f, const Vector3& x, const Vector3& l) {
             // The list holds the value, Jacobian, adjoint gradient and adjoint Hessian, in the
             // same order as computeall_lanes.
             Adjoints a = adjoints(f, x, l);
             py::list result;
             result.append(py::cast(a.value));
             result.append(py::cast(a.jacobian));
             result.append(py::cast(a.gradient));
             result.append(py::cast(a.hessian));
             return result;
           })
      .def("computeall_lanes", &computeall_lanes)
      .def("IRows", [](const GenericFunction& f) { return model_of(f).input_size(); })
      .def("ORows", [](const GenericFunction& f) { return model_of(f).output_size(); })
      .def("name", [](const GenericFunction& f) { return model_of(f).function_name(); })
      .def("clone", &clone);
}

}  // namespace asset_standin
