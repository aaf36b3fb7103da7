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

// The view's lead in the followed target's walking direction, eased from frame to frame (see
// Camera::lead). Update once per drawn frame.
class CameraLead {
 public:
  void update(const World& world);
  Vec3 offset() const { return offset_; }

 private:
  Vec3 offset_, last_;
  double lastTime_ = -1;
};

// Without a Camera in the scene, a view from behind and above the origin. An upright screen is
// framed by the Camera's upright values; `lead` shifts the whole view.
View sceneView(const World& world, int widthPx, int heightPx, Vec3 lead = {});

}  // namespace tt::app
