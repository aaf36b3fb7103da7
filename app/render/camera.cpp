#include "app/render/camera.h"

#include <algorithm>
#include <cmath>

#include "core/camera_follow.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/world.h"

namespace tt::app {

namespace {

const GameObject* followed(const World& world, const Camera*& cam) {
  cam = world.findFirstInScene<Camera>();
  if (!cam) return nullptr;
  const auto* follow = cam->gameObject().getComponent<CameraFollow>();
  return follow ? follow->camTarget.get() : nullptr;
}

}  // namespace

void CameraLead::update(const World& world) {
  const Camera* cam = nullptr;
  const GameObject* target = followed(world, cam);
  double now = world.time();
  if (!target || !cam || !(cam->lead > 0)) {
    offset_ = {};
    lastTime_ = -1;
    return;
  }
  Vec3 at = target->position();
  double dt = now - lastTime_;
  if (lastTime_ < 0 || dt <= 0 || dt > 1) {  // first frame, paused or a long stall: no motion known
    if (dt < 0) offset_ = {};                // time went back: another town, with a lead of its own
    last_ = at;
    lastTime_ = now;
    return;
  }
  Vec3 step{at.x - last_.x, 0, at.z - last_.z};
  last_ = at;
  lastTime_ = now;
  // Walking: lead that way. Standing: hold the lead, so serving at a counter keeps a steady view.
  float speed = step.length() / float(dt);
  if (speed < 0.5f) return;
  Vec3 goal = step.normalized() * cam->lead;
  float k = 1.0f - std::exp(-float(dt) / std::max(cam->leadSmoothness, 0.01f));
  offset_ = offset_ + (goal - offset_) * k;
}

View sceneView(const World& world, int w, int h, Vec3 lead) {
  View v;
  v.w = w, v.h = h;
  float aspect = float(w) / float(std::max(h, 1));
  float fov = 50;
  Vec3 eye{0, 12, -12}, forward{0, -0.7f, 0.7f};
  const Camera* cam = nullptr;
  const GameObject* target = followed(world, cam);
  if (cam) {
    const GameObject& o = cam->gameObject();
    fov = std::clamp(cam->fieldOfView, 10.0f, 120.0f);
    eye = o.position();
    forward = o.rotation() * Vec3{0, 0, 1};
    // A follow camera left unrotated in the scene looks at what it follows.
    if (o.rotation() == Quat{} && target) forward = target->position() - eye;
  }
  if (forward.sqrLength() < 1e-6f) forward = {0, 0, 1};
  Vec3 ahead = forward.normalized();
  Vec3 up = std::fabs(ahead.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  float tanHalf = std::tan(fov * kDeg2Rad * 0.5f);
  if (cam && cam->uprightWidth > 0) {
    // A narrow screen backs off along the view until a whole room fits across it at the target,
    // at the scale a sideways screen shows; then aims further ahead, where the player is going,
    // instead of at the ground already walked over.
    float toTarget = target ? distance(target->position(), eye) : 20.0f;
    float needed = cam->uprightWidth * 0.5f / (tanHalf * aspect);
    if (needed > toTarget) {
      eye = eye - ahead * (needed - toTarget);
      Vec3 flat{ahead.x, 0, ahead.z};
      float share = std::clamp((needed - toTarget) / toTarget, 0.0f, 1.0f);
      if (flat.sqrLength() > 1e-6f) eye = eye + flat.normalized() * (cam->uprightAhead * share);
    }
  }
  eye = eye + Vec3{lead.x, 0, lead.z};
  v.viewProj = Mat4::perspective(2 * std::atan(tanHalf), aspect, 0.3f, 400.0f) * Mat4::lookAlong(eye, forward, up);
  v.eye = eye;
  v.focalPx = float(h) * 0.5f / tanHalf;
  return v;
}

bool View::project(Vec3 p, float& sx, float& sy, float& depth) const {
  float cw = viewProj.w(p);
  if (cw < 0.3f) return false;  // behind the camera
  Vec3 c = viewProj.point(p);
  sx = (c.x / cw * 0.5f + 0.5f) * float(w);
  sy = (0.5f - c.y / cw * 0.5f) * float(h);
  depth = cw;
  return sx > -200 && sx < float(w) + 200 && sy > -200 && sy < float(h) + 200;
}

}  // namespace tt::app
