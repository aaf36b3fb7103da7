// The unit primitives of parts.h on the GPU: position + normal, indexed triangles.
#pragma once
#include <array>

#include "app/render/gl.h"
#include "app/render/parts.h"

namespace tt::app {

class Meshes {
 public:
  void create();
  void destroy();
  void draw(Mesh m) const;  // the vertex array is bound and drawn

 private:
  struct Gpu { GLuint vao = 0, vbo = 0, ibo = 0; GLsizei count = 0; };
  std::array<Gpu, size_t(Mesh::kCount)> gpu_{};
};

}  // namespace tt::app
