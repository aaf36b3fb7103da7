// Batched flat triangles with an optional texture (the font atlas): text, rings, bars, icons,
// the thumb stick (screen space) and blob shadows (world space). One white texel in the atlas
// makes untextured shapes use the same shader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/render/gl.h"
#include "app/render/mat4.h"

namespace tt::app {

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
};

class Overlay {
 public:
  bool create(std::string& error);
  void destroy();

  void setTexture(GLuint tex, float whiteU, float whiteV) { tex_ = tex, whiteU_ = whiteU, whiteV_ = whiteV; }

  // Textured / plain triangles in whatever space the next flush's matrix maps.
  void triangle(Vec3 a, Vec3 b, Vec3 c, Rgba col);
  void quadUv(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u0, float v0, float u1, float v1, Rgba col);
  void rect(float x0, float y0, float x1, float y1, Rgba col);
  // Disc or ring in the plane spanned by `ax` and `ay` (screen: x/y; ground: x/z), from angle
  // a0 to a1 (radians, counter-clockwise from +ax); inner 0 gives a filled disc. `fadeOuter` makes
  // the outer edge transparent (soft shadows).
  void ring(Vec3 centre, Vec3 ax, Vec3 ay, float inner, float outer, float a0, float a1, Rgba col,
            bool fadeOuter = false);
  void roundedRect(float x0, float y0, float x1, float y1, float radius, Rgba col);

  // Draws everything batched so far with `mvp`, then empties the batch.
  void flush(const Mat4& mvp);

 private:
  struct V {
    float x, y, z, u, v, r, g, b, a;
  };
  void vert(Vec3 p, float u, float v, Rgba c) { verts_.push_back({p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a}); }
  std::vector<V> verts_;
  GLuint prog_ = 0, vao_ = 0, vbo_ = 0, tex_ = 0;
  GLint uMvp_ = -1, uTex_ = -1;
  float whiteU_ = 0, whiteV_ = 0;
};

}  // namespace tt::app
