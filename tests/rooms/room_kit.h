// Small room scenes for the room tests: a room root, tables with chairs, customer templates,
// a counter with its receipts, a path, an exit and a payment template.
#pragma once
#include <string>
#include <vector>

#include "core/counter.h"
#include "host/nav.h"
#include "host/spline.h"
#include "tests/support/fixture.h"

namespace tt::test {

class RoomKit {
 public:
  static constexpr float kMoneyHeight = 0.7f;

  explicit RoomKit(TestWorld& t) : tw(t), root(t.object("Room")) {
    GameObject& m = tw.templ("Money");
    m.tag = "Money";
    m.setPosition({0, kMoneyHeight, 0});
    money = m.ref();
  }

  TestWorld& tw;
  GameObject& root;
  ObjectRef money;

  // A table object under `parent` (the room by default) with its chair at the table's place.
  template <class Table>
  Table& table(Vec3 pos, const std::string& chairTag = "Untagged", float chairYaw = 0, GameObject* parent = nullptr) {
    GameObject& t = tw.object("Table", parent ? parent : &root, pos);
    GameObject& chair = tw.object("Chair", &t);
    chair.tag = chairTag;
    chair.setRotation(Quat::yaw(chairYaw));
    Table& c = tw.add<Table>(t);
    c.chairTransform = chair.ref();
    return c;
  }

  // Gives an object what a room customer carries: agent, animator, a trigger body, the receipt
  // landing point as first child and, for queueing customers, a path follower and a back volume.
  template <class C>
  C& dress(GameObject& o, bool queueing) {
    child("Hands", o, {0, 1, 0.4f});
    C& c = tw.add<C>(o);
    auto& agent = tw.add<NavAgent>(o);
    agent.speed = 4;
    c.anim = &tw.add<Animator>(o);
    auto& body = tw.add<SphereCollider>(o);
    body.setTrigger(true);
    body.setRadius(0.3f);
    tw.add<RigidBody>(o);
    c.moneyPrefab = money;
    if (queueing) {
      tw.add<SplineFollower>(o).followSpeed = 6;
      GameObject& back = child("Back", o, {0, 0, -0.9f});
      back.tag = "Customer_back";
      auto& bv = tw.add<BoxCollider>(back);
      bv.setTrigger(true);
      bv.setSize({0.6f, 2, 0.6f});
    }
    return c;
  }

  // A child of a scene object or of a template, as the parent is.
  GameObject& child(const std::string& name, GameObject& parent, Vec3 localPos = {}) {
    GameObject& c = parent.isTemplate() ? tw.templ(name, &parent) : tw.object(name, &parent);
    c.setLocalPosition(localPos);
    return c;
  }

  template <class C>
  C& customerTemplate(bool queueing, float eatingTime) {
    C& c = dress<C>(tw.templ("Customer"), queueing);
    c.eatingTime = eatingTime;
    return c;
  }

  // A counter volume tagged "Counter" at `pos`, holding one receipt from its start.
  Counter& counter(Vec3 pos) {
    GameObject& v = tw.volume("Counter", "Counter", pos, {1, 2, 0.4f}, &root);
    GameObject& holder = tw.object("Holder", &v, {1, 1, 0});
    Counter& c = tw.add<Counter>(v);
    c.tableholder = holder.ref();
    c.receipt = tw.templ("Receipt").ref();
    return c;
  }

  SplinePath& path(Vec3 from, Vec3 to) {
    auto& p = tw.add<SplinePath>(tw.object("Path", &root));
    p.setPoints({from, to});
    return p;
  }

  // The exit marker at `marker` behind an "ExitPoint" volume at `volume`.
  ObjectRef exit(Vec3 marker, Vec3 volume) {
    tw.volume("ExitVolume", "ExitPoint", volume, {1, 2, 8}, &root);
    return tw.object("Exit", &root, marker).ref();
  }

  int countTagged(const std::string& tag) {
    int n = 0;
    tw.world().forEachActiveInScene([&](GameObject& o) {
      if (o.tag == tag) ++n;
      return true;
    });
    return n;
  }

  std::vector<GameObject*> tagged(const std::string& tag) {
    std::vector<GameObject*> out;
    tw.world().forEachActiveInScene([&](GameObject& o) {
      if (o.tag == tag) out.push_back(&o);
      return true;
    });
    return out;
  }
};

// Heading about the vertical axis in degrees, 0..360.
inline float heading(const GameObject& o) { return o.rotation().eulerDegrees().y; }

}  // namespace tt::test
