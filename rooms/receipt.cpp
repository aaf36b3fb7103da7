#include "rooms/receipt.h"

#include "core/counter.h"
#include "host/tween.h"
#include "host/world.h"

namespace tt {

bool handOverReceipt(GameObject& counterVolume, GameObject& customer, std::function<void()> landed) {
  Counter* counter = counterVolume.getComponent<Counter>();
  if (!counter || !counter->isplayerStay) return false;
  counter->Recipt();
  GameObject* holder = counter->tableholder.get();
  GameObject* receipt = holder && holder->childCount() > 0 ? holder->child(0) : nullptr;
  GameObject* hands = customer.childCount() > 0 ? customer.child(0) : nullptr;
  if (!receipt || !hands) {
    // No receipt to hand over: the customer is served all the same.
    if (landed) landed();
    return true;
  }
  Vec3 landing = hands->localPosition();
  receipt->setParent(&customer, true);
  World& world = customer.world();
  ObjectRef r = receipt->ref();
  world.tweens().localJump(*receipt, landing, 2.0f, 1, 0.5f, [&world, r, landed] {
    if (GameObject* g = r.get()) world.destroy(g);
    if (landed) landed();
  });
  return true;
}

}  // namespace tt
