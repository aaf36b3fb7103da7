#include "app/render/save_notice.h"

#include <algorithm>
#include <vector>

#include "app/render/overlay.h"
#include "app/render/text.h"

namespace tt::app {

namespace {

// Greedy word wrap; a word longer than the line (a long path) gets a line of its own.
std::vector<std::string> wrap(const Font& font, const std::string& text, float px, float maxWidth) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    std::string tried = line.empty() ? word : line + " " + word;
    if (!line.empty() && font.width(tried, px) > maxWidth) {
      lines.push_back(line);
      line = word;
    } else {
      line = tried;
    }
    i = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void drawSaveNotice(Overlay& overlay, const Font& font, const std::string& text, int widthPx, float ratio) {
  if (text.empty()) return;
  const float w = float(widthPx);
  const float pad = 10 * ratio, top = 76 * ratio;  // clear of the wallet headline
  const float maxText = std::max(w * 0.92f - 2 * pad, 40.0f);
  float px = 16 * ratio;
  std::vector<std::string> lines = wrap(font, text, px, maxText);
  float widest = 0;
  for (const auto& l : lines) widest = std::max(widest, font.width(l, px));
  if (widest > maxText) {  // one unbreakable word wider than the screen: shrink to fit
    px *= maxText / widest;
    widest = maxText;
  }
  const float lineH = px * 1.3f;
  const float boxW = widest + 2 * pad, boxH = lineH * float(lines.size()) + 2 * pad * 0.6f;
  const float x0 = (w - boxW) * 0.5f;
  overlay.roundedRect(x0, top, x0 + boxW, top + boxH, 8 * ratio, {0.62f, 0.13f, 0.15f, 0.92f});
  float baseline = top + pad * 0.6f + px;
  for (const auto& l : lines) {
    font.draw(overlay, l, x0 + (boxW - font.width(l, px)) * 0.5f, baseline, px, {1, 1, 1, 1}, {}, 0);
    baseline += lineH;
  }
}

}  // namespace tt::app
