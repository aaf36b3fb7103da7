#include "app/render/guide_arrow.h"

#include <algorithm>
#include <cmath>

#include "app/next_step.h"
#include "app/render/guide.h"
#include "core/player_controller.h"
#include "host/physics.h"
#include "host/world.h"

namespace tt::app {

namespace {

constexpr Rgba kArrow{1.0f, 0.82f, 0.15f, 1};
constexpr Rgba kOutline{0.1f, 0.12f, 0.18f, 0.9f};
constexpr float kArrowHeight = 1.3f;  // world units over the spot: close enough to read as "here"

// An arrow pointing along (dx, dy) with its tip at (x, y), `size` pixels long.
void arrow(Overlay& o, float x, float y, float dx, float dy, float size, Rgba fill) {
  float len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-4f) dx = 0, dy = 1, len = 1;
  dx /= len, dy /= len;
  float px = -dy, py = dx;  // across
  auto at = [&](float along, float across) {
    return Vec3{x - dx * along + px * across, y - dy * along + py * across, 0};
  };
  auto shape = [&](float grow, Rgba c) {
    float head = size * 0.55f, half = size * 0.42f + grow, stem = size * 0.18f + grow;
    o.triangle(at(-grow * 1.6f, 0), at(head + grow, half), at(head + grow, -half), c);
    o.triangle(at(head, stem), at(size + grow, stem), at(size + grow, -stem), c);
    o.triangle(at(head, stem), at(size + grow, -stem), at(head, -stem), c);
  };
  shape(size * 0.08f, kOutline);
  shape(0, fill);
}

}  // namespace

GuideMark drawGuide(Overlay& o, const Guide& guide, const View& v, double time, float ratio) {
  if (!guide.visible()) return GuideMark::Hidden;
  Vec3 spot = guide.step().spot;
  float bounce = 0.35f * std::fabs(std::sin(float(time) * 4.0f));
  Vec3 over{spot.x, spot.y + kArrowHeight + bounce, spot.z};
  float sx = 0, sy = 0, depth = 0;
  bool projected = v.project(over, sx, sy, depth);
  bool ahead = v.viewProj.w(over) >= 0.3f;  // in front of the camera, on screen or not
  float margin = 36 * ratio;
  if (projected && sx > margin && sx < float(v.w) - margin && sy > margin && sy < float(v.h) - margin) {
    arrow(o, sx, sy, 0, 1, 46 * ratio, kArrow);
    return GuideMark::Arrow;
  }
  // Off screen: from the middle of the screen toward the spot, pinned inside the edge. Behind the
  // camera the projection flips, so the direction then comes from the floor plan instead.
  float cx = float(v.w) * 0.5f, cy = float(v.h) * 0.5f;
  float dx = sx - cx, dy = sy - cy;
  if (!ahead) {
    Vec3 d = spot - v.eye;
    dx = d.x, dy = -d.z;
  }
  float len = std::max(1e-3f, std::sqrt(dx * dx + dy * dy));
  dx /= len, dy /= len;
  float reach =
      std::min((cx - margin) / std::max(1e-3f, std::fabs(dx)), (cy - margin) / std::max(1e-3f, std::fabs(dy)));
  float pulse = 1 + 0.12f * std::sin(float(time) * 6.0f);
  o.ring({cx + dx * reach, cy + dy * reach, 0}, {1, 0, 0}, {0, 1, 0}, 0, 30 * ratio * pulse, 0, 6.2831853f, kOutline);
  arrow(o, cx + dx * (reach + 22 * ratio * pulse), cy + dy * (reach + 22 * ratio * pulse), dx, dy, 44 * ratio * pulse,
        kArrow);
  return GuideMark::EdgePointer;
}

void drawLitZones(Overlay& o, const World& world, double time) {
  const auto* player = world.findFirstInScene<PlayerController>();
  const Collider* body = nullptr;
  if (player)
    for (const Collider* c : player->gameObject().getComponents<Collider>())
      if (c->isTrigger()) body = c;
  if (!body) return;
  Aabb me = body->worldBounds();
  float glow = 0.55f + 0.25f * std::sin(float(time) * 8.0f);
  world.forEachActiveInScene([&](GameObject& z) {
    if (!isZoneTag(z.tag)) return true;
    const Collider* c = z.getComponent<Collider>();
    if (!c || !c->participates()) return true;
    Aabb b = c->worldBounds();
    bool inside = me.min.x < b.max.x && me.max.x > b.min.x && me.min.z < b.max.z && me.max.z > b.min.z &&
                  me.min.y < b.max.y && me.max.y > b.min.y;
    if (!inside) return true;
    float y = std::max(0.0f, b.min.y) + 0.06f, e = 0.12f;
    Rgba fill{1, 1, 0.85f, 0.35f * glow}, edge{1, 1, 1, 0.95f};
    auto quad = [&](float x0, float z0, float x1, float z1, Rgba col) {
      o.triangle({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, col);
      o.triangle({x0, y, z0}, {x1, y, z1}, {x0, y, z1}, col);
    };
    quad(b.min.x, b.min.z, b.max.x, b.max.z, fill);
    // A bright border just inside the zone: never drawn beyond what counts.
    quad(b.min.x, b.min.z, b.max.x, b.min.z + e, edge);
    quad(b.min.x, b.max.z - e, b.max.x, b.max.z, edge);
    quad(b.min.x, b.min.z, b.min.x + e, b.max.z, edge);
    quad(b.max.x - e, b.min.z, b.max.x, b.max.z, edge);
    return true;
  });
}

}  // namespace tt::app
