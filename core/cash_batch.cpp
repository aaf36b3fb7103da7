#include "core/cash_batch.h"

#include "host/object.h"
#include "host/physics.h"
#include "host/tween.h"
#include "host/world.h"

namespace tt {

namespace {
// Corner of the square each item spreads to, as signs of (x, z).
constexpr float kCornerSign[CashBatch::kItems][2] = {{-1, +1}, {+1, +1}, {-1, -1}, {+1, -1}};
}  // namespace

void CashBatch::start() {
  for (int i = 0; i < kItems && i < int(money.size()); ++i) {
    GameObject* item = money[i].get();
    if (!item) continue;
    Vec3 p = item->localPosition();
    Vec3 end{p.x + kCornerSign[i][0] * val, kLandingHeight, p.z + kCornerSign[i][1] * val};
    JumpAndRotate(i, end, Vec3{});
  }
}

void CashBatch::JumpAndRotate(int index, Vec3 localEnd, Vec3 /*rotation*/) {
  if (index < 0 || index >= int(money.size())) return;
  GameObject* item = money[index].get();
  if (!item) return;
  ObjectRef landed = item->ref();
  // Collectable only once it rests: the collider switches on at landing.
  tweens().localJump(*item, localEnd, jumpPower, 1, duration, [landed] {
    if (GameObject* o = landed.get())
      if (auto* box = o->getComponent<BoxCollider>()) box->setEnabled(true);
  });
}

void CashBatch::update() {
  if (gameObject().childCount() == 0) world().destroy(&gameObject());
}

}  // namespace tt
