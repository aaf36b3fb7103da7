// What one scene object looks like as a handful of primitive parts, in the object's own space
// (metres, before its world pose). Characters and props build these; the renderer draws them.
#pragma once
#include <vector>

#include "app/render/mat4.h"

namespace tt::app {

// Unit primitives: box and plane span -0.5..0.5 (the plane lies in xz), sphere / cylinder / capsule
// have diameter 1 and height 1, centred on the origin.
enum class Mesh { Box, Cylinder, Sphere, Capsule, Plane, kCount };

struct Part {
  Mesh mesh;
  Mat4 local;
  Vec3 color;
};

using Parts = std::vector<Part>;

// Scaled, placed primitive: centre `at`, full extents `size`.
inline Part part(Mesh mesh, Vec3 at, Vec3 size, Vec3 color) {
  return {mesh, Mat4::translate(at) * Mat4::scale(size), color};
}

}  // namespace tt::app
