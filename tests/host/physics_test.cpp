// Physics: trigger reports (enter once, stay every step, exit once; who hears them, and when a
// pair ends early), the overlap tests of every shape pair, and the character mover.
#include "host/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"

using namespace tt;
using tt::test::TestWorld;

namespace {

// Writes "<receiver> <phase> <other>" for every report, into a log owned by the test (so
// reports to objects that are destroyed later can still be read).
class TriggerLog : public ComponentT<TriggerLog> {
 public:
  static constexpr const char* kTypeName = "TriggerLog";
  std::vector<std::string>* sink = nullptr;
  bool destroySelfOnEnter = false;
  void onTriggerEnter(GameObject& other) override {
    note("enter", other);
    if (destroySelfOnEnter) world().destroy(&gameObject());
  }
  void onTriggerStay(GameObject& other) override { note("stay", other); }
  void onTriggerExit(GameObject& other) override { note("exit", other); }

 private:
  void note(const char* phase, GameObject& other) {
    sink->push_back(gameObject().name + " " + phase + " " + other.name);
  }
};

// Consecutive equal lines collapsed to "line xN", so a long stay reads as one entry.
std::vector<std::string> collapsed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size();) {
    size_t j = i;
    while (j < lines.size() && lines[j] == lines[i]) ++j;
    out.push_back(j - i == 1 ? lines[i] : lines[i] + " x" + std::to_string(j - i));
    i = j;
  }
  return out;
}

std::vector<std::string> linesOf(const std::vector<std::string>& log, const std::string& receiver) {
  std::vector<std::string> out;
  for (const auto& l : log)
    if (l.rfind(receiver + " ", 0) == 0) out.push_back(l);
  return out;
}

// A static trigger "Volume" (2 x 2 x 2 at the origin) and a kinematic body "Mover" whose sphere
// collider sits on its child "Probe"; every object logs what it hears.
struct TriggerScene {
  TestWorld tw;
  std::vector<std::string> log;
  GameObject* volume;
  GameObject* mover;
  GameObject* probe;
  RigidBody* body;
  SphereCollider* sphere;

  explicit TriggerScene(Vec3 moverPos, Vec3 velocity = {}) {
    volume = &tw.volume("Volume", "Untagged", {0, 0, 0}, {2, 2, 2});
    mover = &tw.object("Mover", nullptr, moverPos);
    body = &tw.add<RigidBody>(*mover);
    body->velocity = velocity;
    probe = &tw.object("Probe", mover);
    sphere = &tw.add<SphereCollider>(*probe);
    sphere->setRadius(0.5f);
    for (GameObject* o : {volume, mover, probe}) listen(*o);
  }
  void listen(GameObject& o) { tw.add<TriggerLog>(o).sink = &log; }
  void physicsStep() { tw.world().step(World::kFixedStep); }  // exactly one physics step
};

TEST(Triggers, EnterOnceStayEveryLaterStepExitOnceToObjectAndBody) {
  // 0.1 per step from x = -2.05: the sphere overlaps the volume on steps 6 to 35 (|x| <= 1.5).
  TriggerScene s({-2.05f, 0, 0}, {5, 0, 0});
  s.tw.advance(0.5);  // 25 steps
  EXPECT_EQ(s.tw.world().physics().activePairCount(), 1u);
  EXPECT_EQ(collapsed(linesOf(s.log, "Volume")),
            (std::vector<std::string>{"Volume enter Probe", "Volume stay Probe x19"}));
  s.tw.advance(0.5);  // 50 steps
  EXPECT_EQ(s.tw.world().physics().activePairCount(), 0u);
  EXPECT_EQ(collapsed(linesOf(s.log, "Volume")),
            (std::vector<std::string>{"Volume enter Probe", "Volume stay Probe x29", "Volume exit Probe"}));
  // The collider's object and its body's object both hear it; "other" is the collider's object.
  for (const char* who : {"Probe", "Mover"})
    EXPECT_EQ(collapsed(linesOf(s.log, who)),
              (std::vector<std::string>{std::string(who) + " enter Volume", std::string(who) + " stay Volume x29",
                                        std::string(who) + " exit Volume"}));
}

// The step passes over colliders whose parent chain nobody touched since the last step: a change
// made only to an ancestor of a standing volume must still end the pair.
TEST(Triggers, AVolumeWhoseAncestorChangesBetweenStepsIsTestedAgain) {
  struct Case {
    const char* what;
    std::function<void(GameObject& holder, GameObject& far)> change;
  };
  const Case cases[] = {
      {"ancestor moved",
       [](GameObject& h, GameObject&) {
         h.setPosition({40, 0, 0});
       }},
      {"ancestor switched off", [](GameObject& h, GameObject&) { h.setActive(false); }},
      {"ancestor moved under a far object", [](GameObject& h, GameObject& far) { h.setParent(&far, false); }},
  };
  for (const Case& c : cases) {
    TestWorld tw;
    std::vector<std::string> log;
    GameObject& far = tw.object("Far", nullptr, {80, 0, 0});
    GameObject& top = tw.object("Top");
    GameObject& holder = tw.object("Holder", &top);
    tw.volume("Volume", "Untagged", {0, 0, 0}, {2, 2, 2}, &holder);
    GameObject& mover = tw.object("Mover");
    tw.add<RigidBody>(mover);
    tw.add<SphereCollider>(mover).setRadius(0.5f);
    tw.add<TriggerLog>(mover).sink = &log;
    for (int i = 0; i < 5; ++i) tw.world().step(World::kFixedStep);
    ASSERT_EQ(collapsed(log), (std::vector<std::string>{"Mover enter Volume", "Mover stay Volume x4"})) << c.what;
    log.clear();
    c.change(holder, far);
    tw.world().step(World::kFixedStep);
    tw.world().step(World::kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"Mover exit Volume"})) << c.what;
    EXPECT_EQ(tw.world().physics().activePairCount(), 0u) << c.what;
  }
}

// Writes one Vec3 field by name, as a scene tool or the loader would.
class SetVec3Field : public FieldVisitor {
 public:
  SetVec3Field(const char* name, Vec3 value) : name_(name), value_(value) {}
  void visit(const FieldSlot& slot) override {
    if (std::string(slot.info.name) == name_) *static_cast<Vec3*>(slot.value()) = value_;
  }

 private:
  std::string name_;
  Vec3 value_;
};

// Runs a function from the stay hook of its object, once.
class OnStay : public ComponentT<OnStay> {
 public:
  static constexpr const char* kTypeName = "OnStay";
  std::function<void()> run;
  void onTriggerStay(GameObject&) override {
    if (run) std::exchange(run, nullptr)();
  }
};

// The step does not read colliders nobody wrote to: every way of writing a standing volume's own
// fields (its setters, a field visitor, a hook running after this step's pairs were found) must
// still end the pair.
TEST(Triggers, AVolumeWhoseOwnFieldsChangeIsTestedAgain) {
  struct Case {
    const char* what;
    std::function<void(BoxCollider& box, OnStay& hook)> change;
    std::vector<std::string> next2Steps;
  };
  const std::vector<std::string> exitNow{"Mover exit Volume"};
  const Case cases[] = {
      {"shrunk",
       [](BoxCollider& b, OnStay&) {
         b.setSize({0.1f, 0.1f, 0.1f});
       },
       exitNow},
      {"moved off by its center",
       [](BoxCollider& b, OnStay&) {
         b.setCenter({10, 0, 0});
       },
       exitNow},
      {"disabled", [](BoxCollider& b, OnStay&) { b.setEnabled(false); }, exitNow},
      {"solid now", [](BoxCollider& b, OnStay&) { b.setTrigger(false); }, exitNow},
      {"center written by a field visitor",
       [](BoxCollider& b, OnStay&) {
         SetVec3Field set("center", {10, 0, 0});
         b.fields(set);
       },
       exitNow},
      {"shrunk by a stay hook",
       [](BoxCollider& b, OnStay& hook) { hook.run = [&b] {
                                            b.setSize({0.1f, 0.1f, 0.1f});
                                          }; },
       {"Mover stay Volume", "Mover exit Volume"}},
  };
  for (const Case& c : cases) {
    TestWorld tw;
    std::vector<std::string> log;
    GameObject& volume = tw.volume("Volume", "Untagged", {0, 0, 0}, {2, 2, 2});
    GameObject& mover = tw.object("Mover", nullptr, {0.8f, 0, 0});  // clear of the shrunk volume
    tw.add<RigidBody>(mover);
    tw.add<SphereCollider>(mover).setRadius(0.5f);
    tw.add<TriggerLog>(mover).sink = &log;
    OnStay& hook = tw.add<OnStay>(mover);
    for (int i = 0; i < 5; ++i) tw.world().step(World::kFixedStep);
    ASSERT_EQ(collapsed(log), (std::vector<std::string>{"Mover enter Volume", "Mover stay Volume x4"})) << c.what;
    log.clear();
    c.change(*volume.getComponent<BoxCollider>(), hook);
    tw.world().step(World::kFixedStep);
    tw.world().step(World::kFixedStep);
    EXPECT_EQ(log, c.next2Steps) << c.what;
    EXPECT_EQ(tw.world().physics().activePairCount(), 0u) << c.what;
  }
}

// A collider switched off while nothing else changes leaves the step's lists at once: a mover
// walking about inside a switched-off volume hears nothing until the volume is on again.
TEST(Triggers, ASwitchedOffVolumeStaysSilentUntilSwitchedOn) {
  TestWorld tw;
  std::vector<std::string> log;
  GameObject& volume = tw.volume("Volume", "Untagged", {0, 0, 0}, {4, 2, 4});
  GameObject& mover = tw.object("Mover", nullptr, {0, 0, 0});
  tw.add<RigidBody>(mover);
  tw.add<SphereCollider>(mover).setRadius(0.5f);
  tw.add<TriggerLog>(mover).sink = &log;
  auto steps = [&](int n, float dx) {
    for (int i = 0; i < n; ++i) {
      mover.setPosition(mover.position() + Vec3{dx, 0, 0});
      tw.world().step(World::kFixedStep);
    }
  };
  steps(3, 0);
  volume.getComponent<BoxCollider>()->setEnabled(false);
  steps(1, 0);
  steps(4, 0.1f);  // walks about inside it, switched off
  steps(4, -0.1f);
  volume.getComponent<BoxCollider>()->setEnabled(true);
  steps(2, 0.1f);
  EXPECT_EQ(collapsed(log), (std::vector<std::string>{"Mover enter Volume", "Mover stay Volume x2", "Mover exit Volume",
                                                      "Mover enter Volume", "Mover stay Volume"}));
}

TEST(Triggers, PairEndsWithExitToTheRemainingSideOnly) {
  enum How { Disable, Deactivate, Destroy };
  struct Case {
    const char* name;
    How how;
    bool moverSideLeaves;    // else the volume leaves
    bool destroyBodyObject;  // destroy the body's object rather than the collider's
  };
  const Case cases[] = {
      {"probe disabled", Disable, true, false},    {"probe deactivated", Deactivate, true, false},
      {"probe destroyed", Destroy, true, false},   {"body object destroyed", Destroy, true, true},
      {"volume disabled", Disable, false, false},  {"volume deactivated", Deactivate, false, false},
      {"volume destroyed", Destroy, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerScene s({0, 0, 0});
    s.physicsStep();
    s.physicsStep();
    ASSERT_EQ(s.log.size(), 6u);  // enter and stay to each of the three
    s.log.clear();

    GameObject* target = c.moverSideLeaves ? (c.destroyBodyObject ? s.mover : s.probe) : s.volume;
    Collider* col = c.moverSideLeaves ? static_cast<Collider*>(s.sphere) : s.volume->getComponent<BoxCollider>();
    switch (c.how) {
      case Disable: col->setEnabled(false); break;
      case Deactivate: target->setActive(false); break;
      case Destroy: s.tw.world().destroy(target); break;
    }
    // A destroy is reported at once, while the leaving object still answers; the others are
    // found at the next physics step.
    if (c.how != Destroy) {
      EXPECT_TRUE(s.log.empty());
      s.physicsStep();
    }
    std::vector<std::string> expected = c.moverSideLeaves
                                            ? std::vector<std::string>{"Volume exit Probe"}
                                            : std::vector<std::string>{"Probe exit Volume", "Mover exit Volume"};
    EXPECT_EQ(s.log, expected);
    s.physicsStep();
    s.physicsStep();
    EXPECT_EQ(s.log, expected);  // no stays, no second exit
    EXPECT_EQ(s.tw.world().physics().activePairCount(), 0u);
  }
}

TEST(Triggers, BodyDestroyedByItsOwnEnterHookLeavesWithExitToTheVolume) {
  TriggerScene s({0, 0, 0});
  s.probe->getComponent<TriggerLog>()->destroySelfOnEnter = true;
  s.physicsStep();
  EXPECT_EQ(s.log, (std::vector<std::string>{"Volume enter Probe", "Probe enter Volume", "Mover enter Volume",
                                             "Volume exit Probe"}));
  s.physicsStep();
  EXPECT_EQ(s.log.size(), 4u);
}

TEST(Triggers, PairsThatNeverReport) {
  struct Case {
    const char* name;
    std::function<void(TestWorld&)> build;
  };
  auto sphere = [](TestWorld& tw, GameObject& o, bool trigger) {
    auto& c = tw.add<SphereCollider>(o);
    c.setTrigger(trigger);
  };
  const Case cases[] = {
      {"static trigger beside static trigger",
       [](TestWorld& tw) {
         tw.volume("A", "Untagged", {0, 0, 0}, {2, 2, 2});
         tw.volume("B", "Untagged", {0.5f, 0, 0}, {2, 2, 2});
       }},
      {"two colliders of the same body",
       [&](TestWorld& tw) {
         GameObject& body = tw.object("Body");
         tw.add<CharacterController>(body);
         sphere(tw, body, false);
         tw.volume("Child", "Untagged", {0, 0, 0}, {1, 1, 1}, &body);
       }},
      {"two solid bodies",
       [&](TestWorld& tw) {
         GameObject& a = tw.object("A");
         tw.add<RigidBody>(a);
         sphere(tw, a, false);
         GameObject& b = tw.object("B", nullptr, {0.5f, 0, 0});
         tw.add<RigidBody>(b);
         sphere(tw, b, false);
       }},
      {"solid body on a static solid",
       [&](TestWorld& tw) {
         tw.floor();
         GameObject& a = tw.object("A");
         tw.add<RigidBody>(a);
         sphere(tw, a, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld tw;
    std::vector<std::string> log;
    c.build(tw);
    tw.world().forEachActiveInScene([&](GameObject& o) {
      tw.add<TriggerLog>(o).sink = &log;
      return true;
    });
    tw.advance(0.2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tw.world().physics().activePairCount(), 0u);
  }
}

TEST(Triggers, OnlyPairsSomeoneHearsAreKept) {
  // Huge trigger volumes on bodies, all overlapping each other, with nobody listening: no pair
  // among them is kept (a million otherwise). A listening probe pairs with each of them.
  TestWorld tw;
  constexpr int kVolumes = 1000;
  std::vector<GameObject*> volumes;
  for (int i = 0; i < kVolumes; ++i) {
    GameObject& v = tw.object("V" + std::to_string(i), nullptr, {float(i % 7), 0, float(i % 5)});
    tw.add<RigidBody>(v).velocity = {0.5f, 0, 0};
    auto& box = tw.add<BoxCollider>(v);
    box.setTrigger(true);
    box.setSize({1e4f, 1e4f, 1e4f});
    volumes.push_back(&v);
  }
  tw.world().step(World::kFixedStep);
  EXPECT_EQ(tw.world().physics().activePairCount(), 0u);
  std::vector<std::string> log;
  GameObject& probe = tw.object("Probe");
  tw.add<SphereCollider>(probe);
  tw.add<TriggerLog>(probe).sink = &log;
  tw.world().step(World::kFixedStep);
  EXPECT_EQ(tw.world().physics().activePairCount(), size_t(kVolumes));
  EXPECT_EQ(log.size(), size_t(kVolumes));
  EXPECT_EQ(log.front(), "Probe enter V0");
  // A volume that starts listening while inside: in a kept pair it hears the stay; the pairs
  // nobody heard before begin for it with an enter.
  log.clear();
  tw.add<TriggerLog>(*volumes[3]).sink = &log;
  tw.world().step(World::kFixedStep);
  EXPECT_EQ(tw.world().physics().activePairCount(), size_t(kVolumes) + kVolumes - 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "V3 stay Probe"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "V3 enter V4"), 1);
}

TEST(Triggers, ReportsFollowPairOrderWithExitsFirst) {
  TriggerScene s({0, 0, 0});
  for (const char* name : {"B", "C"}) s.listen(s.tw.volume(name, "Untagged", {10, 0, 0}, {2, 2, 2}));
  s.physicsStep();
  s.log.clear();
  s.mover->setPosition({10, 0, 0});  // leaves Volume and enters B and C in the same step
  s.physicsStep();
  EXPECT_EQ(linesOf(s.log, "Mover"), (std::vector<std::string>{"Mover exit Volume", "Mover enter B", "Mover enter C"}));
}

// ---- overlap tests ---------------------------------------------------------------------------------

struct ShapeSpec {
  ColliderShape kind;
  Vec3 pos;
  Quat rot;
  Vec3 size;  // box size; x = radius and y = height for spheres and capsules
};

Quat deg(float x, float y, float z) { return Quat::euler({x, y, z}); }

Collider& addShape(TestWorld& tw, GameObject& o, const ShapeSpec& s) {
  o.setPosition(s.pos);
  o.setRotation(s.rot);
  if (s.kind == ColliderShape::Box) {
    auto& c = tw.add<BoxCollider>(o);
    c.setSize(s.size);
    return c;
  }
  if (s.kind == ColliderShape::Sphere) {
    auto& c = tw.add<SphereCollider>(o);
    c.setRadius(s.size.x);
    return c;
  }
  auto& c = tw.add<CapsuleCollider>(o);
  c.setRadius(s.size.x);
  c.setHeight(s.size.y);
  return c;
}

TEST(Overlap, EveryShapePairIncludingRotatedBoxesAndTouching) {
  using K = ColliderShape;
  const Quat none;
  const ShapeSpec diamond{K::Box, {}, deg(0, 45, 0), {2, 2, 2}};  // corners at x, z = +-1.414
  const ShapeSpec cube{K::Box, {}, none, {1, 1, 1}};
  const ShapeSpec pillar{K::Capsule, {}, none, {0.5f, 2, 0}};  // core y = -0.5..0.5
  const ShapeSpec ball{K::Sphere, {}, none, {0.5f, 0, 0}};
  // Two cubes whose nearest edges cross at right angles (touching at x = 2.83), turned as a
  // whole so that their bounds overlap: only an edge-by-edge axis can separate them.
  const Quat turn = deg(20, 30, 10);
  auto turned = [&](Vec3 pos, Quat rot) { return ShapeSpec{K::Box, turn * pos, turn * rot, {2, 2, 2}}; };
  struct Case {
    const char* name;
    ShapeSpec target, probe;
    bool overlap;
  };
  const Case cases[] = {
      {"sphere in the bounds of a turned box but outside it",
       diamond,
       {K::Sphere, {1.2f, 0, 0.6f}, none, {0.25f, 0, 0}},
       false},
      {"sphere reaching a turned box's face", diamond, {K::Sphere, {1.2f, 0, 0.6f}, none, {0.3f, 0, 0}}, true},
      {"sphere just past a turned box's corner", diamond, {K::Sphere, {1.45f, 0, 0}, none, {0.1f, 0, 0}}, true},
      {"box on a turned box's corner", diamond, {K::Box, {1.45f, 0, 0}, none, {0.2f, 0.2f, 0.2f}}, true},
      {"box in a turned box's bounds only", diamond, {K::Box, {1.2f, 0, 1.2f}, none, {0.4f, 0.4f, 0.4f}}, false},
      {"capsule in a turned box's bounds only", diamond, {K::Capsule, {1.2f, 0, 0.6f}, none, {0.25f, 1, 0}}, false},
      {"lying capsule on a turned box's corner",
       diamond,
       {K::Capsule, {2.1f, 0, 0}, deg(0, 0, 90), {0.1f, 1.4f, 0}},
       true},
      {"cubes face to face, touching", cube, {K::Box, {1, 0, 0}, none, {1, 1, 1}}, true},
      {"crossed edges apart", turned({}, deg(0, 45, 0)), turned({2.9f, 0, 0}, deg(0, 0, 45)), false},
      {"crossed edges overlapping", turned({}, deg(0, 45, 0)), turned({2.75f, 0, 0}, deg(0, 0, 45)), true},
      {"spheres touching", ball, {K::Sphere, {1, 0, 0}, none, {0.5f, 0, 0}}, true},
      {"spheres apart", ball, {K::Sphere, {0.7f, 0.75f, 0}, none, {0.5f, 0, 0}}, false},
      {"sphere touching a capsule's cap", pillar, {K::Sphere, {0.8f, 1.1f, 0}, none, {0.5f, 0, 0}}, true},
      {"sphere beside a capsule's cap", pillar, {K::Sphere, {0.8f, 1.2f, 0}, none, {0.5f, 0, 0}}, false},
      {"lying capsule touching an upright one", pillar, {K::Capsule, {0, 1.5f, 0}, deg(0, 0, 90), {0.5f, 2, 0}}, true},
      {"crossed capsules apart", pillar, {K::Capsule, {0.9f, 1.3f, 0.4f}, deg(0, 0, 45), {0.3f, 2, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld tw;
    GameObject& t = tw.object("Target");
    Collider& target = addShape(tw, t, c.target);
    target.setTrigger(true);
    GameObject& p = tw.object("Probe");
    tw.add<RigidBody>(p);
    Collider& probe = addShape(tw, p, c.probe);
    std::vector<std::string> log;  // a pair is kept only while someone listens
    tw.add<TriggerLog>(p).sink = &log;
    // The negative cases must get past the bounds so the exact test decides.
    if (!c.overlap) {
      EXPECT_TRUE(target.worldBounds().overlaps(probe.worldBounds()));
    }
    tw.world().step(World::kFixedStep);
    EXPECT_EQ(tw.world().physics().activePairCount(), c.overlap ? 1u : 0u);
  }
}

TEST(Overlap, BroadPhaseFindsExactlyThePairsOfABruteForceCheck) {
  // Seeded mix of small and huge spheres, static and on bodies, triggers and solids; huge ones
  // take the grid's "test against everything" path. Between steps the statics change the ways
  // the broad phase keeps track of: a few move (checked outside the static grid), many move (the
  // grid is rebuilt), a static parent carries its children, a radius grows with no pose change,
  // some are switched off, a trigger flag flips, a body steps. With the bodies moving every
  // collider on them changes each step; with them at rest only what the steps touch changes, and
  // the pairs between the unchanged ones are carried over.
  for (bool bodiesMove : {true, false}) {
    SCOPED_TRACE(bodiesMove ? "bodies moving" : "bodies at rest");
    TestWorld tw;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20, 20), unit(0, 1);
    GameObject& shelf = tw.object("Shelf", nullptr, {0, 0, 0});  // static, no body
    struct Item {
      GameObject* obj;
      SphereCollider* col;
      int body;  // -1: static
    };
    std::vector<Item> items;
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 20; ++i) {
      GameObject& b = tw.object("Body" + std::to_string(i), nullptr, {pos(rng), 0, pos(rng)});
      Vec3 v{pos(rng), 0, pos(rng)};
      tw.add<RigidBody>(b).velocity = bodiesMove ? v : Vec3{};
      bodies.push_back(&b);
    }
    for (int i = 0; i < 400; ++i) {
      int body = unit(rng) < 0.5f ? int(unit(rng) * 19.99f) : -1;
      GameObject* parent = body >= 0 ? bodies[body] : i % 10 == 0 ? &shelf : nullptr;
      GameObject& o = tw.object("C" + std::to_string(i), parent);
      o.setPosition({pos(rng), pos(rng) * 0.1f, pos(rng)});
      auto& c = tw.add<SphereCollider>(o);
      c.setRadius(unit(rng) < 0.02f ? 15 : 0.2f + unit(rng));
      c.setTrigger(unit(rng) < 0.5f);
      items.push_back({&o, &c, body});
    }
    // Each pair reports to the collider's object and, for a child of a body, to the body too.
    auto receivers = [&](const Item& it) { return it.body >= 0 ? 2u : 1u; };
    auto bruteForce = [&] {
      std::set<std::pair<size_t, size_t>> pairs;
      for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
          const Item &a = items[i], &b = items[j];
          if (!a.col->enabled() || !a.obj->activeInHierarchy() || !b.col->enabled() || !b.obj->activeInHierarchy())
            continue;
          if (!(a.col->isTrigger() || b.col->isTrigger()) || (a.body < 0 && b.body < 0) || a.body == b.body) continue;
          if (distance(a.obj->position(), b.obj->position()) <= a.col->radius() + b.col->radius()) pairs.insert({i, j});
        }
      return pairs;
    };
    std::vector<std::string> log;
    for (auto& it : items) tw.add<TriggerLog>(*it.obj).sink = &log;
    for (auto* b : bodies) tw.add<TriggerLog>(*b).sink = &log;
    std::set<std::pair<size_t, size_t>> before;
    std::vector<Item*> statics;
    for (auto& it : items)
      if (it.body < 0 && it.obj->parent() != &shelf) statics.push_back(&it);
    auto moveStatics = [&](size_t from, size_t count) {
      for (size_t k = from; k < from + count; ++k)
        statics[k]->obj->setPosition(bodies[k % bodies.size()]->position() + Vec3{unit(rng), 0, unit(rng)});
    };
    for (int step = 0; step < 10; ++step) {
      SCOPED_TRACE(step);
      if (step == 2) moveStatics(0, 1);
      if (step == 3) moveStatics(1, 5);
      if (step == 4) moveStatics(6, 120);
      if (step == 5) shelf.setPosition(bodies[1]->position());
      if (step == 6)
        for (size_t k = 130; k < 140; ++k) statics[k]->col->setRadius(6);
      if (step == 7) {
        statics[0]->col->setEnabled(false);
        statics[1]->obj->setActive(false);
        shelf.setActive(false);
      }
      if (step == 8) {
        statics[2]->col->setTrigger(!statics[2]->col->isTrigger());
        bodies[3]->setPosition(bodies[3]->position() + Vec3{3, 0, 0});
      }
      log.clear();
      tw.world().step(World::kFixedStep);
      auto now = bruteForce();
      size_t reports = 0;
      for (auto& pr : now) reports += receivers(items[pr.first]) + receivers(items[pr.second]);
      // An ended pair's exit goes only to a side that still takes part.
      auto takesPart = [](const Item& it) { return it.col->enabled() && it.obj->activeInHierarchy(); };
      for (auto& pr : before)
        if (!now.count(pr))
          for (size_t side : {pr.first, pr.second})
            if (takesPart(items[side])) reports += receivers(items[side]);
      EXPECT_GT(now.size(), 50u);
      EXPECT_EQ(tw.world().physics().activePairCount(), now.size());
      EXPECT_EQ(log.size(), reports);
      before = now;
    }
  }
}

// ---- character mover -------------------------------------------------------------------------------

// A floor with its top at y = 0, a solid wall whose near face is at x = 2 (none for thickness
// 0), a trigger volume in the way and a player standing at the origin with its own solid
// collider and trigger child.
struct MoverScene {
  TestWorld tw;
  GameObject* player;
  CharacterController* cc;
  GameObject* wall = nullptr;

  explicit MoverScene(float wallThickness = 1, float floorHalfX = 50) {
    tw.floor(floorHalfX, 50);
    if (wallThickness > 0) {
      wall = &tw.object("Wall", nullptr, {2 + wallThickness / 2, 1, 0});
      tw.add<BoxCollider>(*wall).setSize({wallThickness, 2, 20});
    }
    tw.volume("Zone", "Untagged", {1, 1, 0}, {1, 2, 1});
    player = &tw.object("Player");
    cc = &tw.add<CharacterController>(*player);
    auto& own = tw.add<CapsuleCollider>(*player);
    own.setCenter({0, 1, 0});
    tw.volume("Reach", "Untagged", {0, 1, 0}, {2, 2, 2}, player);
    tw.frame();
  }
  Vec3 pos() const { return player->position(); }
};

void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CharacterMover, MovesSlidesAndStopsAgainstSolids) {
  struct Case {
    const char* name;
    float wallThickness;
    Vec3 motion, end;
    bool grounded;
  };
  const Case cases[] = {
      {"free motion passes triggers and its own colliders", 1, {0.5f, 0, 3}, {0.5f, 0, 3}, false},
      {"stops at a wall", 1, {3.5f, 0, 0}, {1.5f, 0, 0}, false},
      {"slides along a wall", 1, {3, 0, 3}, {1.5f, 0, 3}, false},
      {"a thin wall in one long move", 0.1f, {3.5f, 0, 0}, {1.5f, 0, 0}, false},
      {"pressed onto the floor", 1, {0, -0.3f, 0}, {0, 0, 0}, true},
      {"into the wall with gravity", 1, {3, -0.1f, 0}, {1.5f, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoverScene s(c.wallThickness);
    s.cc->move(c.motion);
    expectNear(s.pos(), c.end);
    EXPECT_EQ(s.cc->isGrounded(), c.grounded);
  }
}

// The mover reads what the last physics step saw of colliders nothing changed since: a wall
// changed after that step (or after an earlier move of this frame) must count as it is now.
TEST(CharacterMover, AWallChangedSinceTheLastStepCountsAsItIsNow) {
  struct Case {
    const char* name;
    std::function<void(MoverScene& s, BoxCollider& wall)> change;
    float endX;
  };
  const Case cases[] = {
      {"unchanged", [](MoverScene&, BoxCollider&) {}, 1.5f},
      {"moved away",
       [](MoverScene& s, BoxCollider&) {
         s.wall->setPosition({20, 1, 0});
       },
       3.5f},
      {"switched off", [](MoverScene& s, BoxCollider&) { s.wall->setActive(false); }, 3.5f},
      {"disabled", [](MoverScene&, BoxCollider& w) { w.setEnabled(false); }, 3.5f},
      {"made a trigger", [](MoverScene&, BoxCollider& w) { w.setTrigger(true); }, 3.5f},
      {"grown nearer",
       [](MoverScene&, BoxCollider& w) {
         w.setSize({3, 2, 20});
       },
       0.5f},
      {"its center nearer",
       [](MoverScene&, BoxCollider& w) {
         w.setCenter({-1, 0, 0});
       },
       0.5f},
      {"a new wall nearer",
       [](MoverScene& s, BoxCollider&) {
         GameObject& near = s.tw.object("Near", nullptr, {1.5f, 1, 0});
         s.tw.add<BoxCollider>(near).setSize({1, 2, 20});
       },
       0.5f},
      // Nothing written and no object made: only the registration says it is new.
      {"a plain box added to the zone in the way",
       [](MoverScene& s, BoxCollider&) { s.tw.add<BoxCollider>(*s.tw.world().findPath("/Zone")); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoverScene s;
    s.tw.world().step(World::kFixedStep);  // a physics step to read from
    s.cc->move({0, 0, 0});                 // an earlier move of the frame, before the change
    c.change(s, *s.wall->getComponent<BoxCollider>());
    s.cc->move({3.5f, 0, 0});
    expectNear(s.pos(), {c.endX, 0, 0});
  }
}

// With most colliders on the move since the last step, the mover reads every collider itself
// (marking them one by one would cost more): a wall moved among them counts as it is now.
TEST(CharacterMover, AWallMovedWhileMostCollidersMoveCountsAsItIsNow) {
  MoverScene s;
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(&s.tw.object("Walker", nullptr, {-10, 1, float(i)}));
    s.tw.add<BoxCollider>(*crowd.back());
  }
  s.tw.world().step(World::kFixedStep);
  s.cc->move({0, 0, 0});  // an earlier move of the frame, while nothing moved yet
  for (GameObject* c : crowd) c->setPosition(c->position() + Vec3{-1, 0, 0});
  s.wall->setPosition({2, 1, 0});  // its near face from x = 2 to 1.5
  s.cc->move({3.5f, 0, 0});
  expectNear(s.pos(), {1, 0, 0});
}

TEST(CharacterMover, VelocityIsTheActualDisplacementPerFrame) {
  MoverScene s;
  s.cc->move({3, 0, 0});  // blocked after 1.5
  expectNear(s.cc->velocity(), {1.5f * 60, 0, 0}, 1e-2f);
}

TEST(CharacterMover, WalkingOffALedgeEndsGroundedAndFalls) {
  MoverScene s(0, 1);  // floor x = -1..1, no wall
  const float speed = 3, gravity = 20, dt = float(TestWorld::kFrame);
  Vec3 md;
  bool groundedOnFloor = false;
  // The player's own loop: grounded, walk; always pulled down by one frame of gravity.
  while (s.pos().x < 2.5f) {
    if (s.cc->isGrounded()) md = {speed, 0, 0};
    if (s.pos().x < 0.5f && s.cc->isGrounded()) groundedOnFloor = true;
    md.y -= gravity * dt;
    s.cc->move(md * dt);
    s.tw.frame();
    ASSERT_LT(s.tw.time(), 5.0);
  }
  EXPECT_TRUE(groundedOnFloor);
  EXPECT_FALSE(s.cc->isGrounded());
  EXPECT_LT(s.pos().y, -0.1f);
  EXPECT_LT(s.cc->velocity().y, 0);
}

TEST(CharacterMover, AHugeFiniteMotionEndsInAFewSubSteps) {
  MoverScene s;
  s.cc->move({3e38f, 0, 3e38f});  // its length is no float: the sub-step count clamps
  EXPECT_TRUE(s.pos().isFinite());
}

TEST(CharacterMover, NonFiniteMotionIsIgnored) {
  MoverScene s;
  s.cc->move({0.5f, -0.1f, 0});
  Vec3 pos = s.pos(), vel = s.cc->velocity();
  ASSERT_TRUE(s.cc->isGrounded());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (Vec3 m : {Vec3{nan, 0, 0}, Vec3{0, inf, 0}, Vec3{1, 0, -inf}}) {
    s.cc->move(m);
    EXPECT_EQ(s.pos(), pos);
    EXPECT_EQ(s.cc->velocity(), vel);
    EXPECT_TRUE(s.cc->isGrounded());
  }
}

TEST(Queries, RaycastAndOverlapSeeParticipatingSolidsOnly) {
  MoverScene s;
  Physics& ph = s.tw.world().physics();
  GameObject* wall = s.tw.world().findPath("/Wall");
  ASSERT_NE(wall, nullptr);
  EXPECT_NEAR(ph.raycastSolid({-5, 1, 0}, {1, 0, 0}, 10), 4.5f, 1e-4f);    // the player's own capsule
  EXPECT_NEAR(ph.raycastSolid({0.8f, 1, 0}, {2, 0, 0}, 10), 1.2f, 1e-4f);  // through the trigger
  EXPECT_LT(ph.raycastSolid({0.8f, 1, 0}, {1, 0, 0}, 1), 0);
  EXPECT_NEAR(ph.raycastSolid({2.2f, 5, 0}, {0, -1, 0}, 10), 3, 1e-4f);  // top of the wall
  auto hits = ph.overlapSolids({{1.8f, 0.5f, -0.1f}, {2.2f, 1.5f, 0.1f}});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(&hits[0]->gameObject(), wall);
  wall->setActive(false);
  EXPECT_TRUE(ph.overlapSolids({{1.8f, 0.5f, -0.1f}, {2.2f, 1.5f, 0.1f}}).empty());
  EXPECT_LT(ph.raycastSolid({0.8f, 1, 0}, {1, 0, 0}, 100), 0);
}

}  // namespace

TEST(Overlap, CollidersAsWideAsTheWholeGridStillPairUpAndNeverHang) {
  for (bool hugeMoves : {true, false}) {
    SCOPED_TRACE(hugeMoves ? "huge body" : "huge static");
    TriggerScene s({0, 0, 0});
    GameObject& huge = s.tw.object("Huge", nullptr, {0, 0, 0});
    if (hugeMoves) s.tw.add<RigidBody>(huge);
    auto& box = s.tw.add<BoxCollider>(huge);
    box.setTrigger(true);
    box.setSize({1e30f, 1e30f, 1e30f});  // finite, but past every grid cell
    s.listen(huge);
    s.physicsStep();
    // Volume-Probe, Huge-Probe and, when Huge is on a body, Huge-Volume.
    EXPECT_EQ(s.tw.world().physics().activePairCount(), hugeMoves ? 3u : 2u);
    EXPECT_NE(std::find(s.log.begin(), s.log.end(), "Huge enter Probe"), s.log.end());
  }
}
