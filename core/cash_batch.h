// A cash pile: its money items jump apart to the corners of a square and become collectable as
// each lands; the empty pile removes itself.
#pragma once
#include <vector>

#include "host/component.h"

namespace tt {

class CashBatch : public ComponentT<CashBatch> {
 public:
  static constexpr const char* kTypeName = "CashBatch";
  static constexpr int kItems = 4;
  static constexpr float kLandingHeight = -0.462f;  // local height the items land at

  std::vector<ObjectRef> money;  // children of the pile; the first four are used
  float val = 0.5f;              // half the side of the square
  float jumpPower = 1.0f;
  float duration = 0.5f;
  float durationRot = 0.5f;  // kept for the scene; nothing reads it

  void fields(FieldVisitor& v) override {
    v("money", money);
    v("val", val);
    v("jumpPower", jumpPower);
    v("duration", duration, kDurationRange);
    v("durationRot", durationRot, kDurationRange);
  }

  // Jumps item `index` of `money` to `localEnd` and enables its box collider on landing.
  // The rotation has no effect.
  void JumpAndRotate(int index, Vec3 localEnd, Vec3 rotation);

  void start() override;
  void update() override;
};

}  // namespace tt
