// The player's trigger contacts turned into game events by tag: money pick-up, paying into buy
// points, presence at bus stops and at the counter, and whether a stack is carried.
#pragma once
#include "host/component.h"
#include "host/frontend.h"

namespace tt {

class Playermanager : public ComponentT<Playermanager> {
 public:
  static constexpr const char* kTypeName = "Playermanager";

  // Money added to the wallet per collected item.
  static constexpr int kMoneyValue = 10;
  // The player object's permanent children; anything beyond them is a carried item.
  static constexpr int kPermanentChildren = 2;

  Ref<Animator> animplayer;
  float cashCollectAnimDuration = 0.3f;
  bool hold = false;  // true while the player carries a stack

  void fields(FieldVisitor& v) override {
    v("animplayer", animplayer);
    v("cashCollectAnimDuration", cashCollectAnimDuration);
    v("hold", hold);
  }

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerEnter(GameObject& other) override;
  void onTriggerStay(GameObject& other) override;
  void onTriggerExit(GameObject& other) override;

 private:
  void collect(GameObject& money);
  void setAtCounter(const GameObject& zone, bool present);
};

}  // namespace tt
