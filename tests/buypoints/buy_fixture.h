// Small scenes for the buy point tests: a wallet with its Gamemanager, buy point zones with
// label, fill image and the object they sell, and a player that can be pushed aside.
#pragma once
#include <cstdint>
#include <type_traits>

#include "buypoints/buypoint.h"
#include "core/gamemanager.h"
#include "core/player_controller.h"
#include "host/frontend.h"
#include "host/physics.h"
#include "host/store.h"
#include "host/world.h"
#include "tests/support/fixture.h"

namespace tt::test {

inline int32_t wallet(TestWorld& w) { return w.store().getInt("totaldollar", 0); }

// The wallet and its mirror; the mirror is refreshed on every frame.
inline Gamemanager& addWallet(TestWorld& w, int32_t amount) {
  w.store().setInt("totaldollar", amount);
  return w.add<Gamemanager>(w.object("Game"));
}

template <class T>
struct Zone {
  GameObject* area = nullptr;     // the buy point's parent
  GameObject* obj = nullptr;      // carries the buy point
  GameObject* visible = nullptr;  // label and fill image
  GameObject* unlocks = nullptr;  // what it sells, hidden until bought
  T* bp = nullptr;
  WorldLabel* label = nullptr;
  FillImage* fill = nullptr;
};

template <class T>
Zone<T> addZone(TestWorld& w, int32_t sr, int32_t price, GameObject* area = nullptr) {
  Zone<T> z;
  z.area = area ? area : &w.object("Area");
  z.obj = &w.object("Zone", z.area);
  z.bp = &w.add<T>(*z.obj);
  z.visible = &w.object("Visible", z.obj);
  z.label = &w.add<WorldLabel>(w.object("Label", z.visible));
  z.fill = &w.add<FillImage>(w.object("Fill", z.visible));
  z.unlocks = &w.object("Unlocks", z.area);
  z.unlocks->setActive(false);
  z.bp->objecttounlock = z.unlocks;
  z.bp->sr_number = sr;
  z.bp->purchaseAmount = price;
  z.bp->totalpurchaeseamount = price;
  z.bp->fillimgcash = z.fill;
  if constexpr (std::is_same_v<T, Simple_Buypoints2>) {
    z.bp->Buypointobjects = z.visible;
    z.bp->newpassengerrequired = 4;  // the zone goes 3.7 s after completion
  }
  return z;
}

// A player standing on a floor, moved only by LeftPos.
inline GameObject& addPlayer(TestWorld& w, Vec3 at = {0, 0, 0}) {
  w.floor();
  GameObject& p = w.object("Player", nullptr, at);
  auto& mover = w.add<CharacterController>(p);
  auto& pc = w.add<PlayerController>(p);
  pc.controller = &mover;
  return p;
}

}  // namespace tt::test
