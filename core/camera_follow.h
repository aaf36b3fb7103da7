// Keeps the camera behind (-z) and above (+y) its target with a critically damped follow.
#pragma once
#include "host/component.h"

namespace tt {

class CameraFollow : public ComponentT<CameraFollow> {
 public:
  static constexpr const char* kTypeName = "CameraFollow";

  float distance = 10.0f;
  float height = 10.0f;
  float smoothness = 0.2f;
  ObjectRef camTarget;

  void fields(FieldVisitor& v) override {
    v("distance", distance);
    v("height", height);
    v("smoothness", smoothness);
    v("camTarget", camTarget);
  }

  void lateUpdate() override;

 private:
  Vec3 velocity;  // smoothing state
};

}  // namespace tt
