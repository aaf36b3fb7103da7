// The guide on screen: a bouncing arrow over the next step's spot, or, while that spot is off
// screen, a pointer at the screen's edge toward it; and the floor zones lit while the player's
// trigger is inside them.
#pragma once
#include "app/render/camera.h"
#include "app/render/overlay.h"

namespace tt {
class World;
}

namespace tt::app {

class Guide;

// Screen pixels (y down). `screenPos` gets where the arrow or pointer is drawn (for the probe).
enum class GuideMark { Hidden, Arrow, EdgePointer };
GuideMark drawGuide(Overlay& overlay, const Guide& guide, const View& v, double time, float ratio);

// Floor space (the world overlay pass).
void drawLitZones(Overlay& overlay, const World& world, double time);

}  // namespace tt::app
