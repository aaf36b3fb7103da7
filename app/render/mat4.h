// Column-major 4x4 matrices for the renderer (GL's layout).
#pragma once
#include <cmath>

#include "host/math.h"

namespace tt::app {

// Products act on column vectors, so in a * b the right-hand matrix is applied first. A
// default-constructed matrix is the identity, and the builders below rely on that by writing only
// the entries that differ.
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // Columns are contiguous: row 0, column 3 (the x translation) is m[12].
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  // Returns x, y and z before any perspective divide; with a projection the caller must divide by
  // w(p).
  Vec3 point(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  // Clip-space w of a point, for projecting labels.
  float w(Vec3 p) const { return at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3); }

  static Mat4 translate(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x, r.at(1, 3) = t.y, r.at(2, 3) = t.z;
    return r;
  }
  static Mat4 scale(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x, r.at(1, 1) = s.y, r.at(2, 2) = s.z;
    return r;
  }
  static Mat4 rotate(Quat q) {
    Mat4 r;
    // The rotated unit axes are the columns of the matrix.
    Vec3 cx = q * Vec3{1, 0, 0}, cy = q * Vec3{0, 1, 0}, cz = q * Vec3{0, 0, 1};
    r.at(0, 0) = cx.x, r.at(1, 0) = cx.y, r.at(2, 0) = cx.z;
    r.at(0, 1) = cy.x, r.at(1, 1) = cy.y, r.at(2, 1) = cy.z;
    r.at(0, 2) = cz.x, r.at(1, 2) = cz.y, r.at(2, 2) = cz.z;
    return r;
  }
  static Mat4 rotateX(float rad) { return rotate(Quat::axisAngle({1, 0, 0}, rad)); }
  static Mat4 rotateY(float rad) { return rotate(Quat::axisAngle({0, 1, 0}, rad)); }
  static Mat4 rotateZ(float rad) { return rotate(Quat::axisAngle({0, 0, 1}, rad)); }
  // Scales in local axes, then rotates, then moves; another order would shear or displace the
  // part.
  static Mat4 trs(Vec3 t, Quat q, Vec3 s) { return translate(t) * rotate(q) * scale(s); }

  // View looking along `forward`. The scene is left-handed (+x right when facing +z), so screen
  // right is up x forward; the mirror flips triangle winding, which is why nothing is culled.
  static Mat4 lookAlong(Vec3 eye, Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    // `up` must not be parallel to `forward`, or the cross product has no direction to normalize.
    Vec3 s = cross(up, f).normalized();
    Vec3 u = cross(f, s);
    Mat4 r;
    r.at(0, 0) = s.x, r.at(0, 1) = s.y, r.at(0, 2) = s.z;
    r.at(1, 0) = u.x, r.at(1, 1) = u.y, r.at(1, 2) = u.z;
    // Points ahead get negative view z, which is what perspective() expects.
    r.at(2, 0) = -f.x, r.at(2, 1) = -f.y, r.at(2, 2) = -f.z;
    r.at(0, 3) = -dot(s, eye), r.at(1, 3) = -dot(u, eye), r.at(2, 3) = dot(f, eye);
    return r;
  }
  static Mat4 perspective(float fovYRad, float aspect, float znear, float zfar) {
    Mat4 r;
    float t = 1.0f / std::tan(fovYRad * 0.5f);
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    r.at(2, 2) = (zfar + znear) / (znear - zfar);
    r.at(2, 3) = 2 * zfar * znear / (znear - zfar);
    // Makes w the distance ahead, so near maps to -1 and far to 1. With near 1 and far 3 the z row
    // is -2z - 3: z = -1 gives -1 / 1, z = -3 gives 3 / 3.
    r.at(3, 2) = -1;
    // Clears the identity's 1, which would otherwise be added to that distance.
    r.at(3, 3) = 0;
    return r;
  }
  static Mat4 ortho(float l, float r_, float b, float t, float n, float f) {
    Mat4 r;
    r.at(0, 0) = 2 / (r_ - l), r.at(1, 1) = 2 / (t - b), r.at(2, 2) = -2 / (f - n);
    r.at(0, 3) = -(r_ + l) / (r_ - l), r.at(1, 3) = -(t + b) / (t - b), r.at(2, 3) = -(f + n) / (f - n);
    return r;
  }
};

}  // namespace tt::app
