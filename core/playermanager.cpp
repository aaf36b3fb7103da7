#include "core/playermanager.h"

#include <string_view>

#include "core/counter.h"
#include "core/gamemanager.h"
#include "host/object.h"
#include "host/store.h"
#include "host/tween.h"
#include "host/world.h"

namespace tt {

namespace {

template <class T>
T* onParent(GameObject& o) {
  GameObject* p = o.parent();
  return p ? p->getComponent<T>() : nullptr;
}

}  // namespace

void Playermanager::awake() { world().registerSingleInstance(inst, *this); }

void Playermanager::start() { hold = false; }

void Playermanager::update() { hold = gameObject().childCount() > kPermanentChildren; }

void Playermanager::collect(GameObject& money) {
  // Retagged first so the item is collected once, even if the player touches it again mid-flight.
  money.tag = "Untagged";
  ObjectRef item = money.ref();
  World* w = &world();
  tweens().move(money, gameObject().position(), cashCollectAnimDuration, [item, w] {
    w->destroy(item.get());
    Store& s = w->store();
    s.setInt(kWalletKey, s.getInt(kWalletKey, 0) + kMoneyValue);
  });
}

void Playermanager::onTriggerEnter(GameObject& other) {
  if (other.tag == "Money") collect(other);
}

void Playermanager::onTriggerStay(GameObject& other) {
  if (other.tag == "Table_holder") {
    if (auto* c = onParent<Counter>(other)) c->isplayerStay = true;
    if (auto* a = animplayer.get()) a->setBool("Typing", true);
  }
}

void Playermanager::onTriggerExit(GameObject& other) {
  if (other.tag == "Table_holder") {
    if (auto* c = onParent<Counter>(other)) c->isplayerStay = false;
    if (auto* a = animplayer.get()) a->setBool("Typing", false);
  }
}

}  // namespace tt
