#include "app/render/props.h"

#include <algorithm>
#include <cmath>

#include "host/visual.h"

namespace tt::app {

Mesh meshForShape(const std::string& shape) {
  if (shape == shapes::Cylinder) return Mesh::Cylinder;
  if (shape == shapes::Sphere) return Mesh::Sphere;
  if (shape == shapes::Capsule) return Mesh::Capsule;
  if (shape == shapes::Plane) return Mesh::Plane;
  return Mesh::Box;
}

bool castsShadow(const std::string& kind) { return kind == kinds::Bus; }

namespace {

Vec3 mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

void money(Vec3 s, Vec3 color, Parts& out) {
  // A banknote: green slab, pale band round the middle, dark seal on top.
  out.push_back(part(Mesh::Box, {}, s, color));
  out.push_back(part(Mesh::Box, {0, 0, 0}, {s.x * 0.28f, s.y * 1.06f, s.z * 1.04f}, mix(color, {1, 1, 0.85f}, 0.6f)));
  out.push_back(part(Mesh::Cylinder, {0, s.y * 0.5f, 0}, {s.z * 0.45f, s.y * 0.12f, s.z * 0.45f}, color * 0.55f));
}

void receipt(Vec3 s, Vec3 color, Parts& out) {
  // A ticket: white slip with a broad red band and one thick printed line. Thin print would only
  // blur into a grey speck at phone size; two bold stripes still read as a ticket.
  out.push_back(part(Mesh::Box, {}, s, color));
  out.push_back(
      part(Mesh::Box, {0, s.y * 0.5f, s.z * 0.25f}, {s.x * 1.02f, s.y * 0.2f, s.z * 0.3f}, {0.9f, 0.2f, 0.2f}));
  out.push_back(
      part(Mesh::Box, {0, s.y * 0.5f, -s.z * 0.2f}, {s.x * 0.7f, s.y * 0.2f, s.z * 0.12f}, {0.2f, 0.2f, 0.25f}));
}

void sheet(Vec3 s, Vec3 color, Parts& out) {
  // A paper sheet: plain page with a blue header strip, so a stack shows as layered pages.
  out.push_back(part(Mesh::Box, {}, s, color));
  out.push_back(
      part(Mesh::Box, {0, s.y * 0.5f, s.z * 0.36f}, {s.x * 0.9f, s.y * 0.2f, s.z * 0.14f}, {0.3f, 0.5f, 0.9f}));
}

void headphone(Vec3 s, Vec3 color, Parts& out) {
  // Two ear cups joined by an arched band.
  for (float side : {-1.0f, 1.0f})
    out.push_back({Mesh::Cylinder,
                   Mat4::translate({side * s.x * 0.4f, -s.y * 0.25f, 0}) * Mat4::rotateZ(1.5708f) *
                       Mat4::scale({s.z * 0.8f, s.x * 0.2f, s.z * 0.8f}),
                   color});
  const int n = 7;
  for (int i = 0; i < n; ++i) {
    float a = 3.14159f * (float(i) + 0.5f) / float(n);  // 0..pi over the top
    Vec3 at{-std::cos(a) * s.x * 0.4f, -s.y * 0.25f + std::sin(a) * s.y * 0.7f, 0};
    out.push_back({Mesh::Box,
                   Mat4::translate(at) * Mat4::rotateZ(a - 1.5708f) * Mat4::scale({s.x * 0.2f, s.y * 0.1f, s.z * 0.3f}),
                   color * 0.6f});
  }
}

void bus(Vec3 s, Vec3 color, Parts& out) {
  // Long axis is the larger of x and z; the body sits on its wheels.
  bool alongX = s.x > s.z;
  float len = alongX ? s.x : s.z, wid = alongX ? s.z : s.x;
  auto at = [&](float l, float y, float w) { return alongX ? Vec3{l, y, w} : Vec3{w, y, l}; };
  auto sz = [&](float l, float y, float w) { return alongX ? Vec3{l, y, w} : Vec3{w, y, l}; };
  float wheelR = s.y * 0.18f;
  float bodyBottom = -s.y * 0.5f + wheelR;
  float bodyH = s.y - wheelR;
  out.push_back(part(Mesh::Box, at(0, bodyBottom + bodyH * 0.5f, 0), sz(len, bodyH, wid), color));
  // Window bands (two on a tall bus: it reads as a double-decker), split into panes, so the
  // bigger bodies a stop upgrade brings look like bigger buses, not just other colours.
  Vec3 glass{0.2f, 0.3f, 0.42f};
  bool decker = s.y > 2.45f;
  const float bands[2] = {decker ? 0.45f : 0.68f, 0.78f};
  for (int b = 0; b < (decker ? 2 : 1); ++b) {
    float band = bands[b];
    float bandH = bodyH * (decker ? 0.2f : 0.3f);
    out.push_back(part(Mesh::Box, at(0, bodyBottom + bodyH * band, 0), sz(len * 0.9f, bandH, wid * 1.02f), glass));
    int panes = std::max(2, int(len / 1.1f));
    for (int k = 1; k < panes; ++k) {
      float l = -len * 0.45f + len * 0.9f * float(k) / float(panes);
      out.push_back(part(Mesh::Box, at(l, bodyBottom + bodyH * band, 0), sz(0.08f, bandH, wid * 1.03f), color));
    }
  }
  out.push_back(part(Mesh::Box, at(len * 0.5f, bodyBottom + bodyH * 0.62f, 0),
                     sz(0.04f * len, bodyH * 0.42f, wid * 0.86f), glass));
  // A white stripe and a light roof.
  out.push_back(part(Mesh::Box, at(0, bodyBottom + bodyH * (decker ? 0.28f : 0.35f), 0),
                     sz(len * 1.005f, bodyH * 0.07f, wid * 1.01f), {0.95f, 0.95f, 0.95f}));
  out.push_back(part(Mesh::Box, at(0, bodyBottom + bodyH + 0.02f, 0), sz(len * 0.92f, 0.05f, wid * 0.9f),
                     mix(color, {1, 1, 1}, 0.4f)));
  for (float l : {-0.32f, 0.32f})
    for (float w : {-0.5f, 0.5f}) {
      Mat4 m = Mat4::translate(at(l * len, -s.y * 0.5f + wheelR, w * wid * 0.92f)) *
               (alongX ? Mat4::rotateX(1.5708f) : Mat4::rotateZ(1.5708f)) *
               Mat4::scale({wheelR * 2, wid * 0.16f, wheelR * 2});
      out.push_back({Mesh::Cylinder, m, {0.12f, 0.12f, 0.13f}});
    }
}

}  // namespace

void propParts(const std::string& kind, const std::string& shape, Vec3 size, Vec3 color, Parts& out) {
  if (kind == kinds::Money) return money(size, color, out);
  if (kind == kinds::Receipt) return receipt(size, color, out);
  if (kind == kinds::Sheet) return sheet(size, color, out);
  if (kind == kinds::Headphone) return headphone(size, color, out);
  if (kind == kinds::Bus) return bus(size, color, out);
  Mesh m = meshForShape(shape);
  if (m == Mesh::Plane) {
    // Scenes size planes by their full extents with one of them thin (floor zones lie flat, screen
    // pictures stand upright): a thin slab serves both and still shows from below the horizon.
    m = Mesh::Box;
    size = vmax(size, Vec3{0.01f, 0.01f, 0.01f});
  }
  out.push_back(part(m, {}, size, color));
}

}  // namespace tt::app
