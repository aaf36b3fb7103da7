/*
 * Queues coloured triangles in memory and sends them to GL in one draw call. The shape methods all
 * end in vert(), which appends to verts_; flush() uploads that list and draws it with the program
 * and vertex array made by create(). setTexture() has to come before untextured shapes, because
 * the white texel's coordinates are written into their vertices. Blend and depth state are left to
 * the caller.
 */
#include "app/render/overlay.h"

#include <cmath>

namespace tt::app {

namespace {
const char* kVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";
const char* kFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float coverage = texture(uTex, vUv).r;
  fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";
}  // namespace

bool Overlay::create(std::string& error) {
  prog_ = buildProgram(kVertex, kFragment, error);
  if (!prog_) return false;
  uMvp_ = glGetUniformLocation(prog_, "uMvp");
  uTex_ = glGetUniformLocation(prog_, "uTex");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), nullptr);
  glEnableVertexAttribArray(1);
  // Byte offsets follow the field order of V: three position floats end at 12, two texture floats
  // at 20. Changing V means changing these too.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(20));
  glBindVertexArray(0);
  return true;
}

// Zeroing the names makes a second call do nothing. The texture is not deleted here, as it was
// only lent through setTexture().
void Overlay::destroy() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (prog_) glDeleteProgram(prog_);
  vbo_ = vao_ = prog_ = 0;
}

void Overlay::triangle(Vec3 a, Vec3 b, Vec3 c, Rgba col) {
  vert(a, whiteU_, whiteV_, col);
  vert(b, whiteU_, whiteV_, col);
  vert(c, whiteU_, whiteV_, col);
}

void Overlay::quadUv(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u0, float v0, float u1, float v1, Rgba col) {
  vert(p0, u0, v0, col);
  vert(p1, u1, v0, col);
  vert(p2, u1, v1, col);
  vert(p0, u0, v0, col);
  vert(p2, u1, v1, col);
  vert(p3, u0, v1, col);
}

void Overlay::rect(float x0, float y0, float x1, float y1, Rgba col) {
  quadUv({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, whiteU_, whiteV_, whiteU_, whiteV_, col);
}

void Overlay::ring(Vec3 c, Vec3 ax, Vec3 ay, float inner, float outer, float a0, float a1, Rgba col, bool fadeOuter) {
  // 48 steps for a full turn, never fewer than 6: a tenth of a turn gives 4, raised to 6. fabs
  // allows sweeps where a1 is below a0.
  int seg = std::max(6, int(std::fabs(a1 - a0) / 6.2831853f * 48.0f));
  Rgba edge = col;
  if (fadeOuter) edge.a = 0;
  for (int k = 0; k < seg; ++k) {
    float t0 = a0 + (a1 - a0) * float(k) / float(seg), t1 = a0 + (a1 - a0) * float(k + 1) / float(seg);
    Vec3 d0 = ax * std::cos(t0) + ay * std::sin(t0), d1 = ax * std::cos(t1) + ay * std::sin(t1);
    Vec3 i0 = c + d0 * inner, i1 = c + d1 * inner, o0 = c + d0 * outer, o1 = c + d1 * outer;
    vert(i0, whiteU_, whiteV_, col);
    vert(o0, whiteU_, whiteV_, edge);
    vert(o1, whiteU_, whiteV_, edge);
    vert(i0, whiteU_, whiteV_, col);
    vert(o1, whiteU_, whiteV_, edge);
    vert(i1, whiteU_, whiteV_, col);
  }
}

void Overlay::roundedRect(float x0, float y0, float x1, float y1, float r, Rgba col) {
  // Keeps opposite corners from overlapping: a 100 by 20 bar asked for radius 30 gets 10, so its
  // ends become half circles.
  r = std::min({r, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
  // The three rectangles and four corners meet without overlapping, so a translucent colour is not
  // blended twice.
  rect(x0 + r, y0, x1 - r, y1, col);
  rect(x0, y0 + r, x0 + r, y1 - r, col);
  rect(x1 - r, y0 + r, x1, y1 - r, col);
  const float q = 1.5707963f;
  // Screen y grows downwards; the corner quarter-discs are placed accordingly.
  ring({x1 - r, y1 - r, 0}, {1, 0, 0}, {0, 1, 0}, 0, r, 0, q, col);
  ring({x0 + r, y1 - r, 0}, {1, 0, 0}, {0, 1, 0}, 0, r, q, 2 * q, col);
  ring({x0 + r, y0 + r, 0}, {1, 0, 0}, {0, 1, 0}, 0, r, 2 * q, 3 * q, col);
  ring({x1 - r, y0 + r, 0}, {1, 0, 0}, {0, 1, 0}, 0, r, 3 * q, 4 * q, col);
}

void Overlay::flush(const Mat4& mvp) {
  if (verts_.empty()) return;
  glUseProgram(prog_);
  glUniformMatrix4fv(uMvp_, 1, GL_FALSE, mvp.m);
  glActiveTexture(GL_TEXTURE0);
  // One texture serves the whole batch, so changing it while vertices are queued would affect
  // those as well.
  glBindTexture(GL_TEXTURE_2D, tex_);
  glUniform1i(uTex_, 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(V)), verts_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts_.size()));
  glBindVertexArray(0);
  verts_.clear();
}

}  // namespace tt::app
