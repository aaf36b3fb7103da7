// The scene's camera (the object with Camera, moved by CameraFollow) as a view of the screen.
#pragma once
#include "app/render/mat4.h"

namespace tt {
class World;
}

namespace tt::app {

struct View {
  Mat4 viewProj;
  Vec3 eye;
  float focalPx = 1;  // screen pixels per world unit at distance 1
  int w = 1, h = 1;

  // Screen pixels (y down) of a world point and its distance along the view; false behind the
  // camera or far off screen.
  bool project(Vec3 p, float& sx, float& sy, float& depth) const;
};

// Without a Camera in the scene, a view from behind and above the origin.
View sceneView(const World& world, int widthPx, int heightPx);

}  // namespace tt::app
