// The four-lane forms of Harmonics: four points through the group runner,
// read from and written to the lanes of the caller's packets.

#include "harmonics.hpp"

namespace velmaris {
namespace {

// Point p is lane p of the packets. A failing lane is left untouched.
template <int Order>
class LanePoints {
 public:
  static constexpr int order = Order;

  LanePoints(const LanePacket* position, const LanePacket* multipliers)
      : position_(position), multipliers_(multipliers) {}

  // Copies lane p of the three position packets into x. The multipliers are read only at order 3,
  // because the order-1 and order-2 forms construct the base with a null multipliers pointer.
  void read(std::int32_t p, double* x, double* lambda) const {
    for (int k = 0; k < 3; ++k) x[k] = position_[k].lane[p];
    if (Order == 3)
      for (int k = 0; k < 3; ++k) lambda[k] = multipliers_[k].lane[p];
  }

  void fail(std::int32_t) const {}

 private:
  const LanePacket* position_;
  const LanePacket* multipliers_;
};

// Scatters one point's nine column-major values into lane p of the view's packets. Element (i, j)
// sits at from[i + 3 * j], so from[5] lands in packet (2, 1).
void write_matrix(const LaneMatrixView& to, std::int32_t p, const double* from) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) to(i, j).lane[p] = from[i + 3 * j];
}

}  // namespace

void Harmonics::acceleration(const LanePacket* position, LanePacket* acceleration) const {
  // Aggregate initialisation fills the LanePoints base first, then the added output members in
  // declaration order. Order 1 reads no multipliers, so the base gets nullptr.
  struct Points : LanePoints<1> {
    LanePacket* a;
    void write(std::int32_t p, const FieldOutputs<1, double>& out) const {
      for (int k = 0; k < 3; ++k) a[k].lane[p] = out.acceleration()[k];
    }
  } points{{position, nullptr}, acceleration};
  // Runs points 0 to LanePacket::width - 1, so each packet lane is one point.
  evaluate_points(points, 0, LanePacket::width);
}

void Harmonics::acceleration_with_jacobian(const LanePacket* position, LanePacket* acceleration,
                                           const LaneMatrixView& jacobian) const {
  struct Points : LanePoints<2> {
    LanePacket* a;
    // Held by reference to the caller's view, which stays alive for the whole call, the only time
    // points exists.
    const LaneMatrixView& J;
    void write(std::int32_t p, const FieldOutputs<2, double>& out) const {
      for (int k = 0; k < 3; ++k) a[k].lane[p] = out.acceleration()[k];
      write_matrix(J, p, out.jacobian());
    }
  } points{{position, nullptr}, acceleration, jacobian};
  evaluate_points(points, 0, LanePacket::width);
}

void Harmonics::acceleration_with_adjoints(const LanePacket* position, LanePacket* acceleration,
                                           const LaneMatrixView& jacobian,
                                           LanePacket* adjoint_gradient,
                                           const LaneMatrixView& adjoint_hessian,
                                           const LanePacket* multipliers) const {
  struct Points : LanePoints<3> {
    LanePacket* a;
    const LaneMatrixView& J;
    LanePacket* g;
    const LaneMatrixView& H;
    // Fills lane p of all four outputs from one point's results. The gradient and acceleration
    // share one loop over the three axes.
    void write(std::int32_t p, const FieldOutputs<3, double>& out) const {
      for (int k = 0; k < 3; ++k) {
        a[k].lane[p] = out.acceleration()[k];
        g[k].lane[p] = out.adjoint_gradient()[k];
      }
      write_matrix(J, p, out.jacobian());
      write_matrix(H, p, out.adjoint_hessian());
    }
  } points{{position, multipliers}, acceleration, jacobian, adjoint_gradient, adjoint_hessian};
  evaluate_points(points, 0, LanePacket::width);
}

}  // namespace velmaris
