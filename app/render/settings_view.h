// Draws the window's gear button and, when open, its settings panel (see settings_panel.h).
#pragma once
#include "app/render/overlay.h"
#include "app/render/settings_panel.h"
#include "app/render/text.h"

namespace tt::app {

void drawSettings(Overlay& overlay, const Font& font, const SettingsPanel& panel, int widthPx, int heightPx,
                  float ratio);

}  // namespace tt::app
