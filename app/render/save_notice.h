// The notice a player sees while progress is not being saved (a full disk, a read-only save, a
// browser that refuses to store): it lasts while saves fail and goes once one lands.
#pragma once
#include <string>

#include "host/store.h"

namespace tt::app {

class Overlay;
class Font;

// Empty while saves work.
inline std::string saveNoticeText(const Store& store) {
  return store.failing() ? "progress is not being saved: " + store.lastError() : std::string();
}

// Queues the notice as a banner below the wallet, in screen pixels (y down), wrapped to the width.
void drawSaveNotice(Overlay& overlay, const Font& font, const std::string& text, int widthPx, float ratio);

}  // namespace tt::app
