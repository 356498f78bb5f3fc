#pragma once
// The cubed sphere's faces: which face a point falls on, and its axis
// component a and in-face components u, v there. The axis of the largest
// |component| picks the face, ties going to the first of x, y, z; the sign
// picks between that axis's two faces.
//   face 0: a =  x, u =  y, v =  z      face 3: a = -y, u =  x, v = z
//   face 1: a =  y, u = -x, v =  z      face 4: a =  z, u =  y, v = -x
//   face 2: a = -x, u = -y, v =  z      face 5: a = -z, u =  y, v =  x

#include <cmath>
#include <cstdint>

namespace velmaris {

// One signed component of the position: sign * position[axis].
struct SignedAxis {
  std::int32_t axis;
  double sign;
};

struct FaceAxes {
  SignedAxis a, u, v;
};

inline constexpr FaceAxes face_axes[6] = {
    {{0, 1.0}, {1, 1.0}, {2, 1.0}},  {{1, 1.0}, {0, -1.0}, {2, 1.0}},
    {{0, -1.0}, {1, -1.0}, {2, 1.0}}, {{1, -1.0}, {0, 1.0}, {2, 1.0}},
    {{2, 1.0}, {1, 1.0}, {0, -1.0}},  {{2, -1.0}, {1, 1.0}, {0, 1.0}},
};

inline std::int32_t cube_face(const double* position) {
  const double ax = std::abs(position[0]);
  const double ay = std::abs(position[1]);
  const double az = std::abs(position[2]);
  if (ax >= ay && ax >= az) return position[0] > 0 ? 0 : 2;
  if (ay >= az) return position[1] > 0 ? 1 : 3;
  return position[2] > 0 ? 4 : 5;
}

}  // namespace velmaris
