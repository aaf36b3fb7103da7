/*
 * Keeps two flags, open and confirming, and derives all geometry from them and the window size on
 * every call. press() tests against the same layout() that is handed out for drawing, so both must
 * get the same size and ratio for clicks to land on what is shown.
 */
#include "app/render/settings_panel.h"

#include <algorithm>
#include <cmath>

namespace tt::app {

SettingsPanel::Layout SettingsPanel::layout(int w, int h, float r) const {
  Layout l;
  l.gearR = 22 * r;
  l.gearX = 12 * r + l.gearR;
  l.gearY = 12 * r + l.gearR;
  l.open = open_;
  if (!open_) return l;
  float cardW = std::min(300 * r, float(w) * 0.8f), row = 48 * r, pad = 16 * r;
  std::vector<Button> rows;
  if (confirming_) {
    l.question = "Start a new town? This one is kept aside until the next start over.";
    rows.push_back({0, 0, 0, 0, "Start a new town", SettingsAction::StartOver, true, false, true});
    rows.push_back({0, 0, 0, 0, "Keep my town", SettingsAction::None, true});
  } else {
    rows.push_back({0, 0, 0, 0, "Sound", SettingsAction::ToggleSound, false, false, false, soundOn ? 1 : 0});
    rows.push_back({0, 0, 0, 0, "Vibration", SettingsAction::ToggleHaptics, false, false, false, hapticsOn ? 1 : 0});
    // Carries no action: it only brings up the question, and StartOver comes from the confirming
    // rows alone.
    rows.push_back({0, 0, 0, 0, "Start over...", SettingsAction::None, false, true});
    rows.push_back({0, 0, 0, 0, "Done", SettingsAction::None, true});
  }
  // A fixed allowance of three text lines, since no font is at hand here to measure the question.
  float questionH = confirming_ ? 3 * 22 * r : 0;
  float cardH = pad * 2 + 32 * r + questionH + row * float(rows.size());
  l.cardX0 = (float(w) - cardW) * 0.5f;
  l.cardX1 = l.cardX0 + cardW;
  // A card taller than the window is pinned to the top edge, so it overflows at the bottom only.
  l.cardY0 = std::max(0.0f, (float(h) - cardH) * 0.5f);
  l.cardY1 = l.cardY0 + cardH;
  float y = l.cardY0 + pad + 32 * r + questionH;
  for (Button b : rows) {
    // The inset leaves 8 * r between neighbours; a press in that gap is taken but does nothing.
    b.x0 = l.cardX0 + pad, b.x1 = l.cardX1 - pad, b.y0 = y + 4 * r, b.y1 = y + row - 4 * r;
    l.buttons.push_back(b);
    y += row;
  }
  return l;
}

bool SettingsPanel::press(float x, float y, int w, int h, float r, SettingsAction& action) {
  action = SettingsAction::None;
  Layout l = layout(w, h, r);
  if (!open_) {
    if (std::hypot(x - l.gearX, y - l.gearY) > l.gearR) return false;
    open_ = true;
    confirming_ = false;
    return true;
  }
  for (const Button& b : l.buttons) {
    if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) continue;
    action = b.action;
    if (b.asks) confirming_ = true;
    if (b.closes) open_ = confirming_ = false;
    return true;
  }
  // A press beside the card closes it, as on a phone dialog; inside it, it does nothing.
  if (x < l.cardX0 || x > l.cardX1 || y < l.cardY0 || y > l.cardY1) open_ = confirming_ = false;
  return true;
}

}  // namespace tt::app
