/*
 * Builds each unit primitive on the CPU and uploads it once, then draws many copies from a
 * per-instance buffer. The shape functions append vertices and indices to a Builder, and create()
 * copies those into GL buffers and records the attribute layout in one vertex array per mesh.
 * draw() only refills the instance buffer and issues the call, so create() must have run first,
 * with a GL context current for all three methods.
 */
#include "app/render/meshes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tt::app {

namespace {

struct Builder {
  std::vector<float> v;  // x y z nx ny nz
  std::vector<uint16_t> i;
  uint16_t vert(Vec3 p, Vec3 n) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    // Six floats make a vertex, and indices are 16 bits, so one mesh can address at most 65536
    // vertices.
    return uint16_t(v.size() / 6 - 1);
  }
  // Corners must go round the outline, since the split runs along a-c.
  void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) { i.insert(i.end(), {a, b, c, a, c, d}); }
};

void box(Builder& b) {
  const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 f : n) {
    // Picks an axis not parallel to the face normal, so the cross product below is never zero.
    // Each face has its own four vertices to keep its normal flat.
    Vec3 u = std::fabs(f.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 w = cross(f, u);
    Vec3 c = f * 0.5f;
    uint16_t a = b.vert(c + (u + w) * 0.5f, f), bb = b.vert(c + (u - w) * 0.5f, f);
    uint16_t cc = b.vert(c - (u + w) * 0.5f, f), d = b.vert(c - (u - w) * 0.5f, f);
    b.quad(a, bb, cc, d);
  }
}

void plane(Builder& b) {
  uint16_t a = b.vert({-0.5f, 0, -0.5f}, {0, 1, 0}), c = b.vert({0.5f, 0, -0.5f}, {0, 1, 0});
  uint16_t d = b.vert({0.5f, 0, 0.5f}, {0, 1, 0}), e = b.vert({-0.5f, 0, 0.5f}, {0, 1, 0});
  b.quad(a, c, d, e);
}

void cylinder(Builder& b, int seg = 20) {
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap ? 0.5f : -0.5f;
    Vec3 n{0, cap ? 1.0f : -1.0f, 0};
    uint16_t centre = b.vert({0, y, 0}, n);
    for (int k = 0; k < seg; ++k) {
      float a0 = 6.2831853f * float(k) / float(seg), a1 = 6.2831853f * float(k + 1) / float(seg);
      uint16_t p0 = b.vert({0.5f * std::cos(a0), y, 0.5f * std::sin(a0)}, n);
      uint16_t p1 = b.vert({0.5f * std::cos(a1), y, 0.5f * std::sin(a1)}, n);
      b.i.insert(b.i.end(), {centre, p0, p1});
    }
  }
  // Side vertices are separate from the caps because their normals point outward. The loop runs to
  // seg inclusive, repeating the first column to close the seam.
  for (int k = 0; k <= seg; ++k) {
    float a = 6.2831853f * float(k) / float(seg);
    Vec3 n{std::cos(a), 0, std::sin(a)};
    b.vert({0.5f * n.x, -0.5f, 0.5f * n.z}, n);
    b.vert({0.5f * n.x, 0.5f, 0.5f * n.z}, n);
  }
  // Steps back over the side vertices just added: with 20 segments, 124 in total minus 42 gives
  // 82, the count used by the caps.
  uint16_t base = uint16_t(b.v.size() / 6 - 2 * (seg + 1));
  for (int k = 0; k < seg; ++k) {
    uint16_t a = uint16_t(base + 2 * k);
    b.quad(a, uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2));
  }
}

// Sphere of diameter 1; a capsule is the same rings with the halves pulled apart and squashed.
void roundShape(Builder& b, bool capsule, int rings = 14, int seg = 20) {
  uint16_t base = uint16_t(b.v.size() / 6);
  for (int r = 0; r <= rings; ++r) {
    float lat = -1.5707963f + 3.1415926f * float(r) / float(rings);
    float cy = std::sin(lat), cr = std::cos(lat);
    for (int k = 0; k <= seg; ++k) {
      float a = 6.2831853f * float(k) / float(seg);
      Vec3 n{cr * std::cos(a), cy, cr * std::sin(a)};
      Vec3 p = n * 0.5f;
      // Each half is squashed to a height of 0.25 and moved out by 0.25, so y still spans -0.5 to
      // 0.5. With 14 rings, ring 6 lies near -0.31 and ring 7 at 0.25; the band between them
      // becomes the straight wall.
      if (capsule) p.y = 0.25f * cy + (r * 2 < rings ? -0.25f : 0.25f);
      b.vert(p, n);
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int k = 0; k < seg; ++k) {
      // A ring holds seg + 1 vertices, so c is the vertex directly above a in the next ring.
      uint16_t a = uint16_t(base + r * (seg + 1) + k), c = uint16_t(a + seg + 1);
      b.quad(a, uint16_t(a + 1), uint16_t(c + 1), c);
    }
}

}  // namespace

void Meshes::create() {
  for (int m = 0; m < int(Mesh::kCount); ++m) {
    Builder b;
    switch (Mesh(m)) {
      case Mesh::Box: box(b); break;
      case Mesh::Plane: plane(b); break;
      case Mesh::Cylinder: cylinder(b); break;
      case Mesh::Sphere: roundShape(b, false); break;
      case Mesh::Capsule: roundShape(b, true); break;
      case Mesh::kCount: break;
    }
    Gpu& g = gpu_[size_t(m)];
    glGenVertexArrays(1, &g.vao);
    // The vertex array stays bound through the setup below because it records the index buffer and
    // the attribute pointers.
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.v.size() * sizeof(float)), b.v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.i.size() * sizeof(uint16_t)), b.i.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // A vertex is 24 bytes: position at 0, normal at 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
    glGenBuffers(1, &g.instances);
    // Must be bound before the pointers below, since each pointer captures the array buffer bound
    // at that moment. Its storage is allocated in draw().
    glBindBuffer(GL_ARRAY_BUFFER, g.instances);
    const GLsizei stride = sizeof(Instance);
    for (GLuint k = 0; k < 4; ++k) {  // model matrix, one column per attribute
      glEnableVertexAttribArray(2 + k);
      glVertexAttribPointer(2 + k, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Instance, model) + k * 16));
      // A divisor of 1 advances the attribute once per instance instead of once per vertex.
      glVertexAttribDivisor(2 + k, 1);
    }
    for (GLuint k = 0; k < 3; ++k) {  // normal matrix
      glEnableVertexAttribArray(6 + k);
      glVertexAttribPointer(6 + k, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Instance, normal) + k * 12));
      glVertexAttribDivisor(6 + k, 1);
    }
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Instance, color)));
    glVertexAttribDivisor(9, 1);
    g.count = GLsizei(b.i.size());
  }
  glBindVertexArray(0);
}

void Meshes::destroy() {
  for (Gpu& g : gpu_) {
    // Meshes never created are skipped, and the reset below makes a second call harmless.
    if (!g.vao) continue;
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteBuffers(1, &g.instances);
    g = {};
  }
}

void Meshes::draw(Mesh m, const std::vector<Instance>& instances) const {
  if (instances.empty()) return;
  const Gpu& g = gpu_[size_t(m)];
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.instances);
  // Refilling the same buffer object keeps the attribute pointers valid, whatever the number of
  // instances.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
  // The index type has to match Builder's uint16_t.
  glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_SHORT, nullptr, GLsizei(instances.size()));
  glBindVertexArray(0);
}

}  // namespace tt::app
