#include "app/autopilot.h"

#include "host/frontend.h"
#include "host/world.h"

namespace tt::app {

Autopilot::Autopilot(World& world) : world_(world) {}

void Autopilot::beforeFrame() { world_.input().setJoystick({}); }

}  // namespace tt::app
