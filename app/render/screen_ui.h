// What is drawn flat over the town: world labels and progress rings at their objects, the wallet
// as the headline with a money icon, and the thumb stick (or, before the first touch, a hint).
#pragma once
#include "app/render/camera.h"
#include "app/render/overlay.h"
#include "app/render/text.h"

namespace tt {
class World;
}

namespace tt::app {

class ThumbStick;

// Each queues into `overlay` in screen pixels (y down).
void drawWorldUi(Overlay& overlay, const Font& font, const World& world, const View& v, float ratio);
void drawHud(Overlay& overlay, const Font& font, const World& world, int widthPx, float ratio);
void drawStick(Overlay& overlay, const Font& font, const ThumbStick& stick, int widthPx, int heightPx, float ratio);

}  // namespace tt::app
