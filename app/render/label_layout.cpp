#include "app/render/label_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "app/render/fills.h"
#include "core/gamemanager.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/world.h"

namespace tt::app {

namespace {

constexpr float kFigureHeight = 1.9f;  // a standing figure's top, over its origin
constexpr float kFigureHalfWidth = 0.45f;

// Screen pixels of a world point, wherever it falls (off screen too); false behind the camera.
bool toScreen(const View& v, Vec3 p, float& sx, float& sy, float& depth) {
  float cw = v.viewProj.w(p);
  if (cw < 0.3f) return false;
  Vec3 c = v.viewProj.point(p);
  sx = (c.x / cw * 0.5f + 0.5f) * float(v.w);
  sy = (0.5f - c.y / cw * 0.5f) * float(v.h);
  depth = cw;
  return true;
}

int32_t walletOf(const World& world) {
  Gamemanager* gm = world.singleInstance<Gamemanager>();
  return gm ? gm->total_score : 0;
}

// A price the wallet covers: worth showing even while its place is off screen.
bool payable(const Badge& b, int32_t wallet) {
  if (!b.price || b.text.empty()) return false;
  for (char c : b.text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return std::strtol(b.text.c_str(), nullptr, 10) <= wallet;
}

ScreenRect playerRect(const World& world, const View& v) {
  ScreenRect r;
  world.forEachActiveInScene([&](GameObject& o) {
    const Visual* vis = o.getComponent<Visual>();
    if (!vis || vis->kind != "player") return true;
    Vec3 feet = o.position(), head = feet + Vec3{0, kFigureHeight * o.lossyScale().y, 0};
    float fx, fy, hx, hy, depth, hd;
    if (toScreen(v, feet, fx, fy, depth) && toScreen(v, head, hx, hy, hd)) {
      float half = kFigureHalfWidth * v.focalPx / depth;
      r = {std::min(fx, hx) - half, std::min(fy, hy), std::max(fx, hx) + half, std::max(fy, hy)};
    }
    return false;
  });
  return r;
}

void moveTo(ScreenRect& r, float x0, float y0) {
  float w = r.x1 - r.x0, h = r.y1 - r.y0;
  r = {x0, y0, x0 + w, y0 + h};
}

// Shifts the rectangle inside `safe` (as far as it fits).
void keepInside(ScreenRect& r, const ScreenRect& safe) {
  float x = std::clamp(r.x0, safe.x0, std::max(safe.x0, safe.x1 - (r.x1 - r.x0)));
  float y = std::clamp(r.y0, safe.y0, std::max(safe.y0, safe.y1 - (r.y1 - r.y0)));
  moveTo(r, x, y);
}

bool inside(const ScreenRect& r, const ScreenRect& safe) {
  return r.x0 >= safe.x0 && r.y0 >= safe.y0 && r.x1 <= safe.x1 && r.y1 <= safe.y1;
}

float ringRadius(const View& v, float depth, float ratio) {
  return std::clamp(0.7f * v.focalPx / depth, 16.0f * ratio, 44.0f * ratio);
}

}  // namespace

ScreenRect hudBand(int widthPx, float ratio) { return {0, 0, float(widthPx), kHudBandCss * ratio}; }

void badgeSize(const Badge& b, float px, float ratio, const TextWidth& width, float& w, float& h) {
  float icon = b.price ? px : 0, gap = b.price ? px * 0.25f : 0;
  float pad = px * 0.4f, barH = b.paid >= 0 ? std::max(4.0f * ratio, px * 0.18f) : 0;
  w = width(b.text, px) + icon + gap + 2 * pad;
  h = px * 1.3f + barH;
}

void layoutLabels(const World& world, const View& v, float ratio, const TextWidth& width, LabelLayout& out) {
  out.badges.clear();
  out.rings.clear();
  out.band = hudBand(v.w, ratio);
  out.player = playerRect(world, v);
  const float margin = 4 * ratio;
  const ScreenRect safe{margin, out.band.y1 + margin, float(v.w) - margin, float(v.h) - margin};
  const ScreenRect screen{0, 0, float(v.w), float(v.h)};

  world.forEachActiveInScene([&](GameObject& o) {
    const FillImage* fill = o.getComponent<FillImage>();
    float sx, sy, depth;
    if (!fill || fillsOnFloor(o) || !toScreen(v, o.position(), sx, sy, depth)) return true;  // floor: drawn already
    float r = ringRadius(v, depth, ratio);
    ScreenRect box{sx - r, sy - r, sx + r, sy + r};
    if (inside(box, safe)) out.rings.push_back({sx, sy, depth, r, fill->fillAmount()});
    return true;
  });

  std::vector<Badge> badges;
  collectBadges(world, badges);
  const int32_t wallet = walletOf(world);
  for (Badge& b : badges) {
    float sx, sy, depth;
    if (!toScreen(v, b.at, sx, sy, depth)) continue;
    bool onScreen = sx >= 0 && sx <= float(v.w) && sy >= 0 && sy <= float(v.h);
    if (!onScreen && !payable(b, wallet)) continue;
    // World-sized, but never too small to read on a phone nor big enough to hide the town.
    float px = std::clamp(0.45f * b.size * v.focalPx / depth, 16.0f * ratio, 28.0f * ratio);
    float bottom = b.overRing ? sy - ringRadius(v, depth, ratio) - 6 * ratio : sy + px * 0.6f;
    float w, h;
    badgeSize(b, px, ratio, width, w, h);
    ScreenRect r{sx - w * 0.5f, bottom - h, sx + w * 0.5f, bottom};
    // Over the player's head rather than on it (a price on the pad the player stands on).
    if (r.intersects(out.player)) moveTo(r, r.x0, out.player.y0 - margin - h);
    keepInside(r, safe);
    if (r.intersects(out.player)) {
      // Pushed back down by the band: under the feet instead.
      moveTo(r, r.x0, out.player.y1 + margin);
      keepInside(r, safe);
      if (r.intersects(out.player)) continue;
    }
    if (!inside(r, safe) || !r.intersects(screen)) continue;  // bigger than the screen's free part
    out.badges.push_back({std::move(b), r, px, depth, !onScreen});
  }
  std::sort(out.rings.begin(), out.rings.end(),
            [](const PlacedRing& a, const PlacedRing& b) { return a.depth > b.depth; });
  std::stable_sort(out.badges.begin(), out.badges.end(),
                   [](const PlacedBadge& a, const PlacedBadge& b) { return a.depth > b.depth; });
}

}  // namespace tt::app
