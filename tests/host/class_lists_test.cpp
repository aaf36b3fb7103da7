// Scene-wide searches answer from the world's lists of components by class: the answers must be
// those of a depth-first walk of the active scene, in its order, whatever happened to the tree.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

struct Marker : ComponentT<Marker> {
  static constexpr const char* kTypeName = "Marker";
};
// Found by a search for its base class too.
struct Base : Component {};
struct Derived : ComponentT<Derived, Base> {
  static constexpr const char* kTypeName = "Derived";
};

// The walk the lists (and the world's kept order of the walk) stand in for, written out plainly:
// active objects depth first in child order.
void plainWalk(const World& w, GameObject& o, std::vector<GameObject*>& out) {
  if (!o.activeSelf()) return;
  out.push_back(&o);
  for (ObjectId c : o.children())
    if (GameObject* child = w.get(c)) plainWalk(w, *child, out);
}
std::vector<GameObject*> plainWalk(const World& w) {
  std::vector<GameObject*> out;
  for (ObjectId r : w.roots())
    if (GameObject* o = w.get(r); o && o->activeInHierarchy()) plainWalk(w, *o, out);
  return out;
}

// Each object's components in order, along the plain walk.
template <class T>
std::vector<T*> walked(const World& w) {
  std::vector<T*> out;
  for (GameObject* o : plainWalk(w))
    for (ComponentId id : o->componentIds())
      if (T* t = componentCast<T>(w.get(id))) out.push_back(t);
  return out;
}

template <class T>
void expectSameAsWalk(const World& w, const std::string& when) {
  std::vector<GameObject*> visited;
  w.forEachActiveInScene([&](GameObject& o) {
    visited.push_back(&o);
    return true;
  });
  EXPECT_EQ(visited, plainWalk(w)) << when;
  std::vector<T*> want = walked<T>(w);
  EXPECT_EQ(w.findAllInScene<T>(), want) << when;
  EXPECT_EQ(w.findFirstInScene<T>(), want.empty() ? nullptr : want.front()) << when;
  EXPECT_EQ(w.countInScene<T>(), int(want.size())) << when;
}

// Destroys its target and asks the lists while the destroy waits for the call to end.
struct Destroyer : ComponentT<Destroyer> {
  static constexpr const char* kTypeName = "Destroyer";
  ObjectRef target;
  std::vector<Marker*> seenInCall;
  std::vector<Marker*> walkedInCall;
  void update() override {
    if (GameObject* t = target.get()) {
      world().destroy(t);
      seenInCall = world().findAllInScene<Marker>();
      walkedInCall = walked<Marker>(world());
    }
  }
};

TEST(ClassLists, AnswerAsTheDepthFirstWalkThroughEveryChangeOfTheTree) {
  TestWorld t;
  World& w = t.world();
  GameObject& a = t.object("A");
  GameObject& a1 = t.object("A1", &a);
  GameObject& a11 = t.object("A11", &a1);
  GameObject& b = t.object("B");
  GameObject& b1 = t.object("B1", &b);
  GameObject& c = t.object("C");
  // Two on one object, later ones made earlier than the ones they come before in the walk.
  t.add<Marker>(a11);
  t.add<Marker>(b1);
  t.add<Marker>(a);
  t.add<Derived>(a1);
  t.add<Marker>(a1);
  t.add<Marker>(a1);
  t.add<Derived>(c);
  GameObject& tpl = t.templ("T");
  t.add<Marker>(tpl);
  t.add<Derived>(tpl);
  auto check = [&](const std::string& when) {
    expectSameAsWalk<Marker>(w, when);
    expectSameAsWalk<Base>(w, when);
    expectSameAsWalk<Derived>(w, when);
  };
  check("built");
  ASSERT_EQ(w.countInScene<Marker>(), 5) << "templates are not searched";

  a1.setActive(false);
  check("inactive parent");
  a.setActive(false);
  a1.setActive(true);
  check("inactive root, active child");
  a.setActive(true);

  GameObject& clone = w.clone(a, &b);
  check("clone added under B");
  clone.setParent(nullptr);
  check("clone moved to the top");
  b1.setParent(&a11);
  check("B1 moved under A11");
  GameObject& fromTemplate = w.clone(tpl);
  check("template cloned into the scene");
  w.removeComponent(fromTemplate.getComponent<Marker>());
  check("component removed");
  t.add<Marker>(c);
  check("component added late");
  w.destroy(&a1);
  check("A1 destroyed");

  // A destroy asked for inside a call leaves the object in the tree until the call returns.
  GameObject& d = t.object("D");
  auto& destroyer = t.add<Destroyer>(d);
  destroyer.target = ObjectRef(&clone);
  t.frame();
  EXPECT_EQ(destroyer.seenInCall, destroyer.walkedInCall);
  EXPECT_FALSE(destroyer.seenInCall.empty());
  check("after the frame that destroyed the clone");
}

TEST(ClassLists, NoneAtAllAndOnlyInactive) {
  TestWorld t;
  World& w = t.world();
  EXPECT_EQ(w.findFirstInScene<Marker>(), nullptr);
  EXPECT_TRUE(w.findAllInScene<Marker>().empty());
  GameObject& o = t.object("O");
  t.add<Marker>(o);
  o.setActive(false);
  EXPECT_EQ(w.findFirstInScene<Marker>(), nullptr);
  EXPECT_EQ(w.countInScene<Marker>(), 0);
  o.setActive(true);
  EXPECT_EQ(w.countInScene<Marker>(), 1);
}

// The walk's order is kept between walks, so a visitor that changes the tree or an active flag
// midway is refused out loud instead of being shown a stale order.
TEST(SceneWalk, AVisitorThatChangesTheTreeIsRefused) {
  TestWorld t;
  World& w = t.world();
  GameObject& a = t.object("A");
  t.object("B");
  const std::function<void(GameObject&)> changes[] = {
      [](GameObject& o) { o.setActive(false); },
      [&](GameObject& o) { t.object("New", &o); },
  };
  for (const auto& change : changes) {
    EXPECT_THROW(w.forEachActiveInScene([&](GameObject& o) {
      if (&o == &a) change(o);
      return true;
    }),
                 std::logic_error);
    a.setActive(true);
  }
  // Stopping right after the change is no walk over a stale order.
  EXPECT_NO_THROW(w.forEachActiveInScene([&](GameObject& o) {
    o.setActive(false);
    return false;
  }));
}

}  // namespace
}  // namespace tt
