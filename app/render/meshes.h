// The unit primitives of parts.h on the GPU: position + normal, indexed triangles, drawn instanced
// (one draw per primitive per pass: the town is thousands of parts, and draw calls are what
// phones and software GL pay for).
#pragma once
#include <array>
#include <vector>

#include "app/render/gl.h"
#include "app/render/parts.h"

namespace tt::app {

// Per-instance attributes: locations 2-5 model matrix columns, 6-8 normal matrix columns, 9 colour.
struct Instance {
  float model[16];
  float normal[9];
  float color[4];
};

class Meshes {
 public:
  void create();
  void destroy();
  void draw(Mesh m, const std::vector<Instance>& instances) const;

 private:
  struct Gpu {
    GLuint vao = 0, vbo = 0, ibo = 0, instances = 0;
    GLsizei count = 0;
  };
  std::array<Gpu, size_t(Mesh::kCount)> gpu_{};
};

}  // namespace tt::app
