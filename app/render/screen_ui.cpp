/*
 * Queues the flat layer over the scene into an Overlay, keeping no state between calls. For world
 * labels, layoutLabels turns the world and the view into placed rings and badges, and the code
 * here only paints those rectangles and radii. The screen labels are stacked from the top centre
 * downwards, and the stick is drawn from its own origin, thumb and radius. Backgrounds are queued
 * before what sits on them, and sizes scale with the pixel ratio or with a size already placed.
 */
#include "app/render/screen_ui.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/badges.h"
#include "app/render/fills.h"
#include "app/render/label_layout.h"
#include "app/render/thumb_stick.h"
#include "core/gamemanager.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/world.h"

namespace tt::app {

namespace {

constexpr Rgba kBadgeBack{0.1f, 0.12f, 0.18f, 0.82f};

// A small green note, the same money mark as the wallet's, with its top left at (x, y).
void moneyIcon(Overlay& overlay, const Font& font, float x, float y, float w) {
  float h = w * 0.7f;
  overlay.roundedRect(x, y, x + w, y + h, w * 0.12f, {0.25f, 0.75f, 0.3f, 1});
  overlay.roundedRect(x + w * 0.08f, y + w * 0.08f, x + w * 0.92f, y + h - w * 0.08f, w * 0.08f,
                      {0.4f, 0.88f, 0.45f, 1});
  float dpx = w * 0.6f;
  font.draw(overlay, "$", x + (w - font.width("$", dpx)) * 0.5f, y + h * 0.5f + dpx * 0.36f, dpx,
            {0.1f, 0.4f, 0.15f, 1}, {}, 0);
}

// A dark pill filling its placed rectangle: the text, after a money icon for prices, and for a
// price with a known paid share a bar along the pill's foot that fills as it is paid.
void drawBadge(Overlay& overlay, const Font& font, const PlacedBadge& p, float ratio) {
  const Badge& b = p.badge;
  float px = p.px;
  float icon = b.price ? px * 1.0f : 0, gap = b.price ? px * 0.25f : 0;
  // A negative paid share means there is no bar. Otherwise the bar is 18% of the text size but at
  // least 4 * ratio: at px 20 and ratio 1, 3.6 is raised to 4.
  float pad = px * 0.4f, barH = b.paid >= 0 ? std::max(4.0f * ratio, px * 0.18f) : 0;
  float x0 = p.rect.x0, y0 = p.rect.y0, w = p.rect.x1 - p.rect.x0, h = p.rect.y1 - p.rect.y0, bottom = p.rect.y1;
  overlay.roundedRect(x0, y0, x0 + w, bottom, std::min(h * 0.5f, px * 0.5f), kBadgeBack);
  float textTop = y0 + (h - barH - px * 1.3f) * 0.5f;
  if (b.price) moneyIcon(overlay, font, x0 + pad, textTop + px * 0.3f, icon);
  font.draw(overlay, b.text, x0 + pad + icon + gap, textTop + px * 1.0f, px,
            b.price ? Rgba{1, 0.9f, 0.3f, 1} : Rgba{1, 1, 1, 1}, {0, 0, 0, 0.5f}, std::max(1.0f, px * 0.05f));
  if (barH > 0) {
    float bx0 = x0 + pad, bx1 = x0 + w - pad, by0 = bottom - barH - 3 * ratio, by1 = bottom - 3 * ratio;
    overlay.roundedRect(bx0, by0, bx1, by1, barH * 0.5f, {1, 1, 1, 0.25f});
    // A share of 0 leaves just the pale track, and one above 1 is capped so the fill can't run
    // past the track's end.
    if (b.paid > 0)
      overlay.roundedRect(bx0, by0, bx0 + (bx1 - bx0) * std::min(b.paid, 1.0f), by1, barH * 0.5f,
                          {0.3f, 0.9f, 0.35f, 1});
  }
}

}  // namespace

void drawWorldUi(Overlay& overlay, const Font& font, const World& world, const View& v, float ratio) {
  LabelLayout layout;
  // The layout measures through this callback, so badges are sized with the same font that
  // drawBadge later draws with.
  layoutLabels(
      world, v, ratio, [&](std::string_view text, float px) { return font.width(text, px); }, layout);
  const float top = -1.5707963f;  // rings fill clockwise from twelve o'clock (y is down)
  for (const PlacedRing& r : layout.rings) {
    // A third of the radius or so, with a floor for small rings: at ratio 1 a radius of 20 gives
    // 6.4, a radius of 10 gives 5.
    float thick = std::max(5.0f * ratio, r.radius * 0.32f);
    overlay.ring({r.x, r.y, 0}, {1, 0, 0}, {0, 1, 0}, 0, r.radius + 2 * ratio, 0, 6.2831853f, {0, 0, 0, 0.35f});
    overlay.ring({r.x, r.y, 0}, {1, 0, 0}, {0, 1, 0}, r.radius - thick, r.radius, 0, 6.2831853f, {1, 1, 1, 0.35f});
    // The sweep is a share of the full turn, so a fill of 0.25 runs from twelve o'clock to three.
    if (r.fill > 0)
      overlay.ring({r.x, r.y, 0}, {1, 0, 0}, {0, 1, 0}, r.radius - thick, r.radius, top, top + 6.2831853f * r.fill,
                   {0.3f, 0.9f, 0.35f, 1});
  }
  for (const PlacedBadge& p : layout.badges) drawBadge(overlay, font, p, ratio);
}

void drawHud(Overlay& overlay, const Font& font, const World& world, int w, float ratio) {
  auto labels = world.findAllInScene<ScreenLabel>();
  // The wallet leads, wherever its label sits in the scene.
  const ScreenLabel* wallet = nullptr;
  // Without a Gamemanager the pointer stays null, the search below matches no label and the order
  // is left as found.
  if (Gamemanager* gm = world.singleInstance<Gamemanager>()) wallet = gm->total_dollar.get();
  // Rotating, unlike swapping, keeps the other labels in order: a, b, wallet, c becomes wallet, a,
  // b, c.
  if (auto it = std::find(labels.begin(), labels.end(), wallet); it != labels.end())
    std::rotate(labels.begin(), it, it + 1);
  float y = 14 * ratio;
  bool headline = true;
  for (const ScreenLabel* l : labels) {
    // An empty label takes no space and doesn't use up the headline, so if the wallet's text is
    // empty the next label with text gets the large style and the icon.
    if (l->text.empty()) continue;
    float px = (headline ? 38.0f : 22.0f) * ratio;
    float tw = font.width(l->text, px);
    float icon = headline ? px * 1.1f : 0;
    float pad = 14 * ratio, gap = headline ? 10 * ratio : 0;
    float boxW = tw + icon + gap + 2 * pad, boxH = px * 1.35f;
    float x0 = (float(w) - boxW) * 0.5f;
    overlay.roundedRect(x0, y, x0 + boxW, y + boxH, boxH * 0.5f, {0.1f, 0.12f, 0.18f, 0.72f});
    if (headline) {
      // The money icon: a green note with a dollar sign.
      float ix = x0 + pad, iy = y + (boxH - icon * 0.72f) * 0.5f;
      overlay.roundedRect(ix, iy, ix + icon, iy + icon * 0.72f, icon * 0.12f, {0.25f, 0.75f, 0.3f, 1});
      overlay.roundedRect(ix + icon * 0.08f, iy + icon * 0.08f, ix + icon * 0.92f, iy + icon * 0.64f, icon * 0.08f,
                          {0.4f, 0.88f, 0.45f, 1});
      float dpx = icon * 0.62f;
      font.draw(overlay, "$", ix + (icon - font.width("$", dpx)) * 0.5f, iy + icon * 0.58f, dpx, {0.1f, 0.4f, 0.15f, 1},
                {}, 0);
    }
    font.draw(overlay, l->text, x0 + pad + icon + gap, y + boxH * 0.5f + px * 0.36f, px,
              headline ? Rgba{1, 0.9f, 0.3f, 1} : Rgba{1, 1, 1, 1}, {0, 0, 0, 0.6f}, headline ? 2 * ratio : 0);
    // At ratio 1 the headline box is 38 * 1.35 = 51.3 high, so the next label starts at 14 + 51.3
    // + 8 = 73.3.
    y += boxH + 8 * ratio;
    headline = false;
  }
}

void drawStick(Overlay& overlay, const Font& font, const ThumbStick& stick, int w, int h, float ratio) {
  if (!stick.used()) {
    // Until the first touch: where the stick will be, and what to do with it.
    float r = stick.radiusPx() * 0.8f, cx = float(w) * 0.5f, cy = float(h) - r - 60 * ratio;
    overlay.ring({cx, cy, 0}, {1, 0, 0}, {0, 1, 0}, 0, r, 0, 6.2831853f, {0.1f, 0.1f, 0.15f, 0.22f});
    overlay.ring({cx, cy, 0}, {1, 0, 0}, {0, 1, 0}, r - 3 * ratio, r, 0, 6.2831853f, {1, 1, 1, 0.7f});
    overlay.ring({cx, cy, 0}, {1, 0, 0}, {0, 1, 0}, 0, r * 0.42f, 0, 6.2831853f, {1, 1, 1, 0.7f});
    // The size below relies on text width growing in step with its size: at ratio 1 on a screen
    // 320 wide, a hint measuring 360 at size 20 is drawn at 20 * 288 / 360 = 16.
    const char* hint = "Drag anywhere to move";
    // Shrunk to fit a narrow screen rather than cut off at its edges.
    float px = std::min(20 * ratio, 20 * ratio * float(w) * 0.9f / std::max(1.0f, font.width(hint, 20 * ratio)));
    font.draw(overlay, hint, cx - font.width(hint, px) * 0.5f, cy + r + 30 * ratio, px, {1, 1, 1, 1},
              {0.1f, 0.1f, 0.15f, 0.8f}, 1.5f * ratio);
    return;
  }
  // Once the stick has been used, it is drawn only while held.
  if (!stick.pressed()) return;
  Vec2 o = stick.origin(), t = stick.thumb();
  float r = stick.radiusPx();
  overlay.ring({o.x, o.y, 0}, {1, 0, 0}, {0, 1, 0}, 0, r, 0, 6.2831853f, {0.1f, 0.1f, 0.15f, 0.25f});
  overlay.ring({o.x, o.y, 0}, {1, 0, 0}, {0, 1, 0}, r - 3 * ratio, r, 0, 6.2831853f, {1, 1, 1, 0.6f});
  overlay.ring({t.x, t.y, 0}, {1, 0, 0}, {0, 1, 0}, 0, r * 0.42f, 0, 6.2831853f, {1, 1, 1, 0.85f});
}

}  // namespace tt::app
