// Where the town's words and progress rings go on the screen this frame, worked out without GL so
// tests can check the drawn frame: every badge (price, count, sign) and raised progress ring at its
// object, kept out of the HUD band at the top and inside the screen, and never over the player.
// A price the player can pay whose object is off screen stays in view, pinned to the nearest edge.
#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "app/render/badges.h"
#include "app/render/camera.h"

namespace tt {
class World;
}

namespace tt::app {

struct ScreenRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen pixels, y down
  bool intersects(const ScreenRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The top strip of the screen that belongs to the HUD (wallet, sound and settings buttons).
inline constexpr float kHudBandCss = 84;
ScreenRect hudBand(int widthPx, float ratio);

struct PlacedBadge {
  Badge badge;
  ScreenRect rect;  // the whole pill
  float px = 0;     // text height
  float depth = 0;
  bool pinned = false;  // off screen, held at the edge
};

struct PlacedRing {
  float x = 0, y = 0, depth = 0, radius = 0, fill = 0;
};

struct LabelLayout {
  std::vector<PlacedBadge> badges;  // far first, so near ones draw on top
  std::vector<PlacedRing> rings;    // far first
  ScreenRect band;
  ScreenRect player;  // the player's figure on screen (empty without one)
};

// Width in pixels of a text at pixel height px (the font's, or an estimate in tests).
using TextWidth = std::function<float(std::string_view text, float px)>;

// Size of a badge's pill for its text (matches what the renderer draws).
void badgeSize(const Badge& b, float px, float ratio, const TextWidth& width, float& w, float& h);

void layoutLabels(const World& world, const View& v, float ratio, const TextWidth& width, LabelLayout& out);

}  // namespace tt::app
