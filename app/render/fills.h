// Where a FillImage is drawn. One lying at floor level (a buy point's paid share) is a ring on the
// floor, sized to the zone it belongs to; higher ones (over tables and sofas) face the camera.
#pragma once

namespace tt {
class GameObject;
}

namespace tt::app {

bool fillsOnFloor(const GameObject& fillObject);
// Outer radius of the floor ring: within the footprint of the nearest Visual of the object or
// its parents.
float floorFillRadius(const GameObject& fillObject);

}  // namespace tt::app
