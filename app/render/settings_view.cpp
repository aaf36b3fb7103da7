/*
 * Paints the gear and, when the panel is open, the dimmed window, the card and its rows. Positions
 * of the gear, card and buttons come from SettingsPanel::layout(), while the title and question
 * are placed here with the same padding and title height that layout() uses, so those numbers must
 * change together.
 */
#include "app/render/settings_view.h"

#include <cmath>
#include <string>
#include <vector>

namespace tt::app {

namespace {

constexpr Rgba kInk{0.11f, 0.21f, 0.34f, 1};

void gear(Overlay& o, float cx, float cy, float r) {
  o.ring({cx, cy, 0}, {1, 0, 0}, {0, 1, 0}, 0, r, 0, 6.2831853f, {0.11f, 0.21f, 0.34f, 0.55f});
  Rgba white{1, 1, 1, 1};
  o.ring({cx, cy, 0}, {1, 0, 0}, {0, 1, 0}, r * 0.2f, r * 0.42f, 0, 6.2831853f, white);
  for (int k = 0; k < 8; ++k) {  // the teeth
    // One tooth every 45 degrees, with t as half its width. For k = 2 the direction is (0, 1), so
    // the tooth points down the screen and its sides lie t to the left and right.
    float a = float(k) * 0.7853982f, c = std::cos(a), s = std::sin(a), t = r * 0.11f;
    // Teeth start at 0.38 * r, inside the ring's outer edge at 0.42 * r, so no gap shows between
    // them.
    Vec3 in{cx + c * r * 0.38f, cy + s * r * 0.38f, 0}, out{cx + c * r * 0.58f, cy + s * r * 0.58f, 0};
    Vec3 side{-s * t, c * t, 0};
    o.triangle(in - side, out - side, out + side, white);
    o.triangle(in - side, out + side, in + side, white);
  }
}

// Greedy word wrap to `maxW` pixels.
std::vector<std::string> wrap(const Font& font, const std::string& text, float px, float maxW) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flushWord = [&] {
    std::string next = line.empty() ? word : line + " " + word;
    // The test for an empty line lets a word wider than maxW stand on a line of its own instead of
    // pushing a blank one first.
    if (!line.empty() && font.width(next, px) > maxW) lines.push_back(line), line = word;
    else line = next;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ') flushWord();
    else word += c;
  }
  // The last word has no space after it to flush it. Empty text gives no lines at all, so nothing
  // is drawn for the question outside confirming.
  flushWord();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void drawSettings(Overlay& o, const Font& font, const SettingsPanel& panel, int w, int h, float r) {
  SettingsPanel::Layout l = panel.layout(w, h, r);
  gear(o, l.gearX, l.gearY, l.gearR);
  if (!l.open) return;
  o.rect(0, 0, float(w), float(h), {0, 0, 0, 0.35f});
  o.roundedRect(l.cardX0, l.cardY0, l.cardX1, l.cardY1, 16 * r, {1, 1, 1, 1});
  float px = 17 * r, pad = 16 * r;
  font.draw(o, "Settings", l.cardX0 + pad, l.cardY0 + pad + 22 * r, 20 * r, kInk, {}, 0);
  float y = l.cardY0 + pad + 32 * r;
  for (const std::string& line : wrap(font, l.question, 15 * r, l.cardX1 - l.cardX0 - 2 * pad)) {
    // Three lines take 60 * r of the 66 * r that layout() sets aside; a longer question needs that
    // allowance raised.
    y += 20 * r;
    font.draw(o, line, l.cardX0 + pad, y, 15 * r, kInk, {}, 0);
  }
  for (const SettingsPanel::Button& b : l.buttons) {
    float mid = (b.y0 + b.y1) * 0.5f;
    if (b.switchState >= 0) {
      font.draw(o, b.label, b.x0, mid + px * 0.36f, px, kInk, {}, 0);
      float sw = 46 * r, sh = 26 * r, sx1 = b.x1, sx0 = sx1 - sw;
      bool on = b.switchState == 1;
      o.roundedRect(sx0, mid - sh * 0.5f, sx1, mid + sh * 0.5f, sh * 0.5f,
                    on ? Rgba{0.16f, 0.62f, 0.56f, 1} : Rgba{0.75f, 0.78f, 0.82f, 1});
      // The knob's centre sits half the switch height in from the end: at r = 1 that is 13, and
      // its radius of 10.4 leaves a rim of 2.6.
      float knob = on ? sx1 - sh * 0.5f : sx0 + sh * 0.5f;
      o.ring({knob, mid, 0}, {1, 0, 0}, {0, 1, 0}, 0, sh * 0.4f, 0, 6.2831853f, {1, 1, 1, 1});
      continue;
    }
    o.roundedRect(b.x0, b.y0, b.x1, b.y1, 10 * r,
                  b.danger ? Rgba{0.76f, 0.07f, 0.12f, 1} : Rgba{0.89f, 0.91f, 0.93f, 1});
    float tw = font.width(b.label, px);
    font.draw(o, b.label, (b.x0 + b.x1 - tw) * 0.5f, mid + px * 0.36f, px, b.danger ? Rgba{1, 1, 1, 1} : kInk, {}, 0);
  }
}

}  // namespace tt::app
