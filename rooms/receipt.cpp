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
  World& world = customer.world();
  if (!receipt || !hands) {
    // Nothing to jump to (or nothing printed): the receipt is taken all the same, so none piles
    // up at the counter, and the customer is served.
    if (receipt) world.destroy(receipt);
    if (landed) landed();
    return true;
  }
  Vec3 landing = hands->localPosition();
  receipt->setParent(&customer, true);
  ObjectRef r = receipt->ref();
  world.tweens().localJump(*receipt, landing, 2.0f, 1, 0.5f, [&world, r, landed] {
    if (GameObject* g = r.get()) world.destroy(g);
    if (landed) landed();
  });
  return true;
}

}  // namespace tt
