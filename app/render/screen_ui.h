// What is drawn flat over the town: world labels and progress rings at their objects, the wallet
// as the headline with a money icon, and the thumb stick (or, before the first touch, a hint).
#pragma once
#include "app/render/camera.h"
#include "app/render/overlay.h"
#include "app/render/text.h"

namespace tt {
class GameObject;
class World;
}  // namespace tt

namespace tt::app {

class ThumbStick;

// A fill image lying at floor level (a buy point's paid share) is drawn as a ring on the floor,
// sized to the zone it belongs to; higher ones (over tables and sofas) face the camera.
bool fillsOnFloor(const GameObject& o);
float floorFillRadius(const GameObject& o);

// Each queues into `overlay` in screen pixels (y down).
void drawWorldUi(Overlay& overlay, const Font& font, const World& world, const View& v, float ratio);
void drawHud(Overlay& overlay, const Font& font, const World& world, int widthPx, float ratio);
void drawStick(Overlay& overlay, const Font& font, const ThumbStick& stick, int widthPx, int heightPx,
               float ratio);

}  // namespace tt::app
