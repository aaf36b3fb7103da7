// The engine contract where a mistake would silently break the game: hooks, destroy, clone,
// searches, handles and the transform tree.
#include <gtest/gtest.h>

#include "host/tween.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

// Records every hook it receives, in order.
struct Probe : ComponentT<Probe> {
  static constexpr const char* kTypeName = "Probe";
  std::vector<std::string>* journal = nullptr;
  static inline std::vector<std::string>* cloneJournal = nullptr;  // clones copy only listed fields
  int32_t value = 0;
  // Stays at -1 until start() has run, so a test can tell "not started" from a start that saw 0.
  int32_t valueAtStart = -1;
  ObjectRef target;
  Ref<Probe> partner;
  std::vector<ObjectRef> targets;
  // A clone receives the fields named here, with references into the copied subtree redirected to
  // the copy. The journal pointer is left out, so a clone starts with none and note() falls back
  // to cloneJournal.
  void fields(FieldVisitor& v) override {
    v("value", value);
    v("target", target);
    v("partner", partner);
    v("targets", targets);
  }
  void note(const std::string& s) {
    // Without either journal the hook is dropped silently, which lets tests use a Probe as a mere
    // marker.
    if (auto* j = journal ? journal : cloneJournal) j->push_back(gameObject().name + ":" + s);
  }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void start() override {
    valueAtStart = value;
    note("start");
  }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
  void onDestroy() override { note("destroy"); }
};

TEST(Lifecycle, HooksRunInContractOrder) {
  TestWorld t;
  std::vector<std::string> j;
  auto& o = t.object("A");
  auto& p = t.add<Probe>(o);
  p.journal = &j;  // set after awake/enable: those already ran inside addComponent
  EXPECT_TRUE(j.empty());
  t.frame();
  EXPECT_EQ(j, (std::vector<std::string>{"A:start", "A:update", "A:late"}));
  j.clear();
  o.setActive(false);
  o.setActive(true);
  // The hooks run inside setActive, without a frame. Start is missing because it runs once in a
  // component's life, not at each activation.
  EXPECT_EQ(j, (std::vector<std::string>{"A:disable", "A:enable"}));
}

// Journals every step of the frame it takes part in, in the order they happen.
struct FrameJournal : ComponentT<FrameJournal> {
  static constexpr const char* kTypeName = "FrameJournal";
  std::vector<std::string>* out = nullptr;
  void start() override { out->push_back("start"); }
  void fixedUpdate() override { out->push_back("fixed"); }
  void onTriggerEnter(GameObject&) override { out->push_back("trigger"); }
  void update() override {
    out->push_back("update");
    // Changes a value in each frame. The store opens no transaction without a change, and the
    // "store" entry would then be missing from the journal.
    store().setInt("frames", store().getInt("frames") + 1);
  }
  void Due() { out->push_back("timer"); }
  void lateUpdate() override { out->push_back("late"); }
  static void methods(MethodTable<FrameJournal>& m) { m("Due", &FrameJournal::Due); }
};

// Turns the flush into a visible step of the frame. The list is borrowed and has to outlive the
// world, so the test declares it first.
struct JournalBackend : StoreBackend {
  std::vector<std::string>* out;
  explicit JournalBackend(std::vector<std::string>* o) : out(o) {}
  std::map<std::string, StoreValue, std::less<>> load() override { return {}; }
  bool commit(const std::vector<StoreChange>&, std::string&) override {
    out->push_back("store");
    return true;
  }
  std::string describe() const override { return "journal"; }
};

TEST(Lifecycle, OneFrameRunsItsStepsInContractOrder) {
  std::vector<std::string> j;
  WorldOptions options;
  options.storeBackend = std::make_unique<JournalBackend>(&j);
  World w(std::move(options));
  GameObject& volume = w.createObject("Volume");
  // The trigger box and the mover's sphere both sit at the origin. They overlap from the
  // beginning, so the very first physics step reports the contact.
  w.addComponent<BoxCollider>(volume).setTrigger(true);
  GameObject& mover = w.createObject("Mover");
  w.addComponent<RigidBody>(mover);
  w.addComponent<SphereCollider>(mover);
  auto& journal = w.addComponent<FrameJournal>(mover);
  journal.out = &j;
  // The call without delay and the tween without duration are both due in the first frame, so each
  // adds its step there exactly once.
  journal.invoke("Due", 0);
  w.tweens().move(mover, {0, 0, 0}, 0, [&] { j.push_back("tween"); });

  w.step(World::kFixedStep);  // exactly one physics step
  EXPECT_EQ(j, (std::vector<std::string>{"start", "fixed", "trigger", "update", "timer", "tween", "late", "store"}));
  j.clear();
  w.step(1.0 / 60);  // no physics step fits: 1/60 s is shorter than 0.02 s
  // The one-time steps are gone and the trigger does not fire again while the overlap lasts. Only
  // the steps of each ordinary frame remain.
  EXPECT_EQ(j, (std::vector<std::string>{"update", "late", "store"}));
}

TEST(Lifecycle, CreationHooksWaitForFirstActivation) {
  TestWorld t;
  auto& parent = t.object("P");
  parent.setActive(false);
  // The child's own switch is on, but its parent is off, and that is enough to hold back every
  // hook.
  auto& child = t.object("C", &parent);
  auto& p = t.add<Probe>(child);
  std::vector<std::string> j;
  p.journal = &j;
  t.frame();
  EXPECT_TRUE(j.empty()) << "an inactive object gets no hooks";
  parent.setActive(true);
  t.frame();
  // Awake and enable come when the parent is activated, the other three with the next frame.
  EXPECT_EQ(j, (std::vector<std::string>{"C:awake", "C:enable", "C:start", "C:update", "C:late"}));
}

TEST(Lifecycle, StartOfACloneSeesFieldsSetRightAfterTheClone) {
  TestWorld t;
  auto& tpl = t.templ("T");
  t.add<Probe>(tpl).value = 1;
  auto& copy = t.world().clone(tpl);
  auto* p = copy.getComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->started());
  // Start waits for the next frame, which gives code that spawns a clone the chance to fill in
  // fields first. The 1 copied from the template must not be what start sees.
  p->value = 7;
  t.frame();
  EXPECT_EQ(p->valueAtStart, 7);
}

struct Single : ComponentT<Single> {
  static constexpr const char* kTypeName = "Single";
  // The first live instance keeps the slot, and later ones register without effect.
  void awake() override { world().registerSingleInstance(*this); }
};
struct OtherSingle : ComponentT<OtherSingle> {
  static constexpr const char* kTypeName = "OtherSingle";
  void awake() override { world().registerSingleInstance(*this); }
};

TEST(Lifecycle, SingleInstanceFirstLiveWins) {
  TestWorld t;
  EXPECT_EQ(t.world().singleInstance<Single>(), nullptr);
  auto& a = t.add<Single>(t.object("A"));
  t.add<Single>(t.object("B"));
  auto& other = t.add<OtherSingle>(t.object("O"));
  EXPECT_EQ(t.world().singleInstance<Single>(), &a);
  EXPECT_EQ(t.world().singleInstance<OtherSingle>(), &other) << "one slot per class";
  t.world().destroy(&a.gameObject());
  // B's instance is still alive, but it lost its registration to A and does not move up when A
  // goes. The slot stays empty until a new one registers.
  EXPECT_EQ(t.world().singleInstance<Single>(), nullptr);
  auto& c = t.add<Single>(t.object("C"));
  EXPECT_EQ(t.world().singleInstance<Single>(), &c) << "a dead instance does not block a new one";
}

// Guards against keeping the slot in a static variable, which two worlds in one process would
// share.
TEST(Lifecycle, SingleInstancesBelongToTheirWorld) {
  TestWorld first, second;
  auto& a = first.add<Single>(first.object("A"));
  EXPECT_EQ(second.world().singleInstance<Single>(), nullptr) << "another world's instance is not ours";
  auto& b = second.add<Single>(second.object("B"));
  EXPECT_EQ(first.world().singleInstance<Single>(), &a);
  EXPECT_EQ(second.world().singleInstance<Single>(), &b);
}

// ---- destroy ------------------------------------------------------------------------------------

struct SelfDestroyer : ComponentT<SelfDestroyer> {
  static constexpr const char* kTypeName = "SelfDestroyer";
  bool stillAnswers = false;
  int updates = 0;
  void update() override {
    ++updates;
    // The request is only noted here, because the object cannot be freed while one of its own
    // methods is running.
    world().destroy(&gameObject());
    world().destroy(&gameObject());  // twice is harmless
    // Until this call returns the object is untouched.
    stillAnswers = gameObject().name == "S" && gameObject().parent() != nullptr &&
                   gameObject().getComponent<SelfDestroyer>() == this;
  }
};

TEST(Destroy, TakesEffectWhenTheCallReturns) {
  TestWorld t;
  auto& root = t.object("Root");
  auto& s = t.object("S", &root);
  auto& d = t.add<SelfDestroyer>(s);
  // Both handles are taken before the frame. Afterwards s and d refer to freed memory, so the
  // checks use the handles and the root only.
  ObjectRef ref = s.ref();
  Ref<SelfDestroyer> cref = &d;
  t.frame();
  EXPECT_FALSE(ref) << "a handle to a destroyed object resolves to none";
  EXPECT_FALSE(cref);
  EXPECT_EQ(root.childCount(), 0);
  t.frame();  // no hooks for the dead object, no crash
}

TEST(Destroy, SubtreeGoesAndSearchesNoLongerSeeIt) {
  TestWorld t;
  auto& root = t.object("Root");
  auto& a = t.object("A", &root);
  t.add<Probe>(t.object("B", &a));
  EXPECT_EQ(t.world().count<Probe>(root), 1);
  t.world().destroy(&a);
  // No frame is needed in between: outside of a hook the destroy takes effect within the call, for
  // the whole subtree.
  EXPECT_EQ(t.world().count<Probe>(root), 0);
  EXPECT_EQ(t.world().liveObjectCount(), 1u);
}

TEST(Destroy, ComponentRemovalLeavesTheObject) {
  TestWorld t;
  auto& o = t.object("O");
  auto& p = t.add<Probe>(o);
  std::vector<std::string> j;
  p.journal = &j;
  t.world().removeComponent(&p);
  EXPECT_EQ(o.getComponent<Probe>(), nullptr);
  EXPECT_TRUE(t.world().get(o.id()));
  t.frame();
  // There is no start, since no frame ran before the removal. A component that was enabled gets
  // its disable before destroy.
  EXPECT_EQ(j, (std::vector<std::string>{"O:disable", "O:destroy"}));
}

// Destroys its own object from the hook named in `when`, and journals every hook it gets.
struct Doomed : ComponentT<Doomed> {
  static constexpr const char* kTypeName = "Doomed";
  // Both are static because awake and enable run inside add or clone, before a test could set a
  // field on the new component.
  static inline std::string when;
  static inline std::vector<std::string>* journal = nullptr;
  void hook(const char* name) {
    journal->push_back(name);
    // The name is noted before the request. With when set to "disable" or "destroy" the request
    // can come during the teardown itself and must not start a second one.
    if (when == name) world().destroy(&gameObject());
  }
  void awake() override { hook("awake"); }
  void onEnable() override { hook("enable"); }
  void start() override { hook("start"); }
  void update() override { hook("update"); }
  void lateUpdate() override { hook("late"); }
  void fixedUpdate() override { hook("fixed"); }
  void onDisable() override { hook("disable"); }
  void onDestroy() override { hook("destroy"); }
  void Later() { hook("later"); }
  static void methods(MethodTable<Doomed>& m) { m("Later", &Doomed::Later); }
};

TEST(Destroy, InsideAnyHookOfItsOwnObjectEndsItCleanlyOnce) {
  struct Case {
    const char* when;
    bool viaClone;
    std::vector<std::string> hooks;
  };
  // The lists follow one rule: a component that got enable also gets disable, and destroy comes
  // last and once. Ending in awake skips enable, so that row has no disable either. A clone gets
  // no Later call, as only the other branch schedules one.
  const Case cases[] = {
      {"awake", false, {"awake", "destroy"}},  // no enabled hook once its destroy is asked for
      {"awake", true, {"awake", "destroy"}},
      {"enable", true, {"awake", "enable", "disable", "destroy"}},
      {"start", true, {"awake", "enable", "start", "disable", "destroy"}},
      {"update", false, {"awake", "enable", "start", "update", "disable", "destroy"}},
      {"later", false, {"awake", "enable", "start", "update", "later", "disable", "destroy"}},
      {"late", false, {"awake", "enable", "start", "update", "later", "late", "disable", "destroy"}},
      // The first physics step comes in the second frame (0.02 s > 1/60 s).
      {"fixed", false, {"awake", "enable", "start", "update", "later", "late", "fixed", "disable", "destroy"}},
      {"disable", false, {"awake", "enable", "start", "update", "later", "late", "disable", "destroy"}},
      {"destroy", false, {"awake", "enable", "start", "update", "later", "late", "disable", "destroy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.when) + (c.viaClone ? " (clone)" : ""));
    TestWorld t;
    std::vector<std::string> j;
    Doomed::journal = &j;
    Doomed::when = c.when;
    GameObject& parent = t.object("Parent");
    GameObject* made;
    if (c.viaClone) {
      GameObject& tpl = t.templ("T");
      t.add<Doomed>(tpl);
      made = &t.world().clone(tpl, &parent);  // handed back even if its own awake destroyed it
    } else {
      made = &t.object("O", &parent);
      // In the awake row the object has already asked for its end when this call is scheduled. The
      // call must never run, which is why "later" is missing from that list.
      t.add<Doomed>(*made).invoke("Later", 0);
    }
    ObjectRef ref = made->ref();
    // Already empty for the awake and enable rows, whose destroy came while the object was being
    // made.
    if (!ref) {
      EXPECT_TRUE(made->destroyRequested()) << "what the caller holds reads as a dead object";
    }
    t.frame();
    // An ordinary frame causes neither disable nor destroy, so the test brings them about itself
    // after one full frame.
    if (std::string(c.when) == "disable") made->setActive(false);
    if (std::string(c.when) == "destroy") t.world().destroy(made);
    // The second frame holds the first physics step, as 2/60 s is more than 0.02 s. The third
    // would show any hook that still reaches the dead object.
    t.frame();
    t.frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(parent.childCount(), 0);
    EXPECT_EQ(t.world().liveObjectCount(), 1u);
    EXPECT_EQ(j, c.hooks);
  }
  // The journal points at a vector that died with its round, and the statics would carry over into
  // later tests.
  Doomed::journal = nullptr;
  Doomed::when.clear();
}

// ---- clone --------------------------------------------------------------------------------------

TEST(Clone, ReferencesInsideAreRemappedOutsideStay) {
  TestWorld t;
  auto& outside = t.object("Outside");
  auto& tpl = t.templ("T");
  auto& inner = t.templ("Inner", &tpl);
  auto& a = t.add<Probe>(tpl);
  auto& b = t.add<Probe>(inner);
  a.target = inner.ref();
  a.partner = &b;
  // The list mixes a reference into the template with one to the scene, so each element has to be
  // judged by itself.
  a.targets = {inner.ref(), outside.ref()};
  b.target = outside.ref();

  auto& copy = t.world().clone(tpl, {1, 2, 3}, Quat::identity());
  auto* ca = copy.getComponent<Probe>();
  auto* cb = copy.child(0)->getComponent<Probe>();
  // The reference must lead to the copy's own child. Left alone, every clone would act on the
  // template's child.
  EXPECT_EQ(ca->target.get(), copy.child(0));
  EXPECT_EQ(ca->partner.get(), cb);
  EXPECT_EQ(ca->targets[0].get(), copy.child(0));
  EXPECT_EQ(ca->targets[1].get(), &outside);
  EXPECT_EQ(cb->target.get(), &outside);
  EXPECT_EQ(copy.position(), (Vec3{1, 2, 3}));
  EXPECT_FALSE(copy.isTemplate());
  // These are the copy and its child, each with a Probe. The template's two are not counted.
  EXPECT_EQ(t.world().countInScene<Probe>(), 2) << "the template itself is not in the scene";
}

TEST(Clone, TemplatesGetNoHooks) {
  TestWorld t;
  std::vector<std::string> j;
  Probe::cloneJournal = &j;
  auto& tpl = t.templ("T");
  t.add<Probe>(tpl);
  t.advance(0.1);
  EXPECT_TRUE(j.empty());
  t.world().clone(tpl);
  EXPECT_EQ(j, (std::vector<std::string>{"T:awake", "T:enable"})) << "creation hooks inside the clone call";
  // The pointer is static and would outlive j.
  Probe::cloneJournal = nullptr;
}

// ---- searches -----------------------------------------------------------------------------------

TEST(Search, ObjectFirstThenDepthFirstSkippingInactive) {
  TestWorld t;
  auto& root = t.object("Root");
  auto& a = t.object("A", &root);
  auto& a1 = t.object("A1", &a);
  auto& b = t.object("B", &root);
  auto& p1 = t.add<Probe>(a1);
  auto& p2 = t.add<Probe>(b);
  // A1 lies deeper than B but is met first, because the search finishes A's subtree before it goes
  // on to the next child.
  EXPECT_EQ(t.world().findFirst<Probe>(root), &p1);
  a.setActive(false);
  // Switching off A hides A1 as well, though A1 itself was not touched.
  EXPECT_EQ(t.world().findFirst<Probe>(root), &p2);
  EXPECT_EQ(t.world().findFirstInScene<Probe>(), &p2);
  auto& rp = t.add<Probe>(root);
  EXPECT_EQ(t.world().findFirst<Probe>(root), &rp) << "the object itself comes first";
  // The root's own Probe and the one on B, while the one under the inactive A is left out.
  EXPECT_EQ(t.world().findAll<Probe>(root).size(), 2u);
  root.setActive(false);
  EXPECT_EQ(t.world().findFirst<Probe>(root), nullptr);
  // getComponent looks at this object alone and ignores whether it is active. Only the searches
  // through the tree skip inactive objects.
  EXPECT_EQ(root.getComponent<Probe>(), &rp) << "an object's own components answer in any state";
}

// A family base and a member of it, as the game's parallel classes are built.
struct Seatish : Component {
  const char* typeName() const override { return "Seatish"; }
  // The base stands for its family and is not created by itself, so it has no empty copy to offer.
  // Seat2 gets a working version through ComponentT.
  std::unique_ptr<Component> createEmpty() const override { return nullptr; }
  uint32_t hookBits() const override { return 0; }
};
struct Seat2 : ComponentT<Seat2, Seatish> {
  static constexpr const char* kTypeName = "Seat2";
};

TEST(Search, ClassChecksHoldWhateverWasAskedBefore) {
  // The answers are kept per component: asking for other classes in between, through searches
  // and references alike, must never change them.
  TestWorld t;
  auto& o = t.object("O");
  auto& seat = t.add<Seat2>(o);
  auto& probe = t.add<Probe>(o);
  Ref<Seatish> asBase(&seat);
  Ref<Seat2> asSeat(&seat);
  Ref<Probe> wrong;
  // The constructors above take a pointer of the matching class, while set accepts another class
  // and leaves the check to get().
  wrong.set(&seat);  // a reference aimed at a component of another class resolves to nothing
  // The first round may fill the kept answers and the later ones read them back. One round alone
  // would not notice an answer spoiled by a question for another class.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(o.getComponent<Seatish>(), &seat);
    EXPECT_EQ(o.getComponent<Probe>(), &probe);
    EXPECT_EQ(o.getComponent<Seat2>(), &seat);
    EXPECT_EQ(t.world().findAll<Component>(o).size(), 2u);
    EXPECT_EQ(asBase.get(), &seat);
    EXPECT_EQ(asSeat.get(), &seat);
    EXPECT_EQ(wrong.get(), nullptr);
    EXPECT_EQ(t.world().findFirst<Seatish>(o), &seat);
  }
}

// ---- transforms ---------------------------------------------------------------------------------

TEST(Transform, ReparentKeepingWorldPose) {
  TestWorld t;
  auto& p = t.object("P", nullptr, {10, 0, 0});
  p.setLocalRotation(Quat::yaw(90));
  p.setLocalScale({2, 2, 2});
  auto& c = t.object("C", nullptr, {11, 1, 0});
  // Keeping the world pose means new local values: with a world height of 1 under a parent of
  // scale 2, the local y becomes 0.5, and the local scale 0.5 as well. Multiplied out again that
  // gives the scale of 1 checked below.
  c.setParent(&p, true);
  EXPECT_NEAR(c.position().x, 11, 1e-5);
  EXPECT_NEAR(c.position().y, 1, 1e-5);
  EXPECT_NEAR(c.position().z, 0, 1e-5);
  EXPECT_NEAR(c.lossyScale().x, 1, 1e-5);
  // Without a parent the local values are the world values, so the two positions must now agree.
  c.setParent(nullptr, false);  // not keeping: local values stay, world pose moves
  EXPECT_NEAR(c.position().x, c.localPosition().x, 1e-6);
}

TEST(Transform, NonFiniteValuesAreIgnored) {
  TestWorld t;
  auto& o = t.object("O", nullptr, {1, 2, 3});
  float nan = std::nanf("");
  // One bad number rejects the whole vector: y and z must stay at 2 and 3 and not become the
  // finite zeros passed here.
  o.setPosition({nan, 0, 0});
  o.setLocalPosition({INFINITY, 0, 0});
  o.setRotation({nan, 0, 0, 1});
  EXPECT_EQ(o.position(), (Vec3{1, 2, 3}));
  EXPECT_TRUE(o.rotation().isFinite());
}

TEST(Transform, PathsFindObjectsAndTemplates) {
  TestWorld t;
  auto& town = t.object("Town");
  // Two levels are made in one line: Line1 under the town, Stop0 under Line1.
  auto& stop = t.object("Stop0", &t.object("Line1", &town));
  t.templ("Bus");
  EXPECT_EQ(t.world().findPath("/Town/Line1/Stop0"), &stop);
  // The path an object reports is the one by which it can be found.
  EXPECT_EQ(t.world().pathOf(stop), "/Town/Line1/Stop0");
  // Templates are not in the scene and have their own prefix, so a bus in the town and the
  // template "Bus" cannot be confused.
  EXPECT_NE(t.world().findPath("@Bus"), nullptr);
  EXPECT_EQ(t.world().findPath("/Town/Nope"), nullptr);
}

}  // namespace
}  // namespace tt
