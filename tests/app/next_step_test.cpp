// The next-step reader: small towns in a given state, and the step the guide names there; and the
// zones it points at, as the scenes paint them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/next_step.h"
#include "app/sim_run.h"
#include "busline/customer.h"
#include "buypoints/buypoint.h"
#include "host/spline.h"
#include "scene/loader.h"
#include "tests/support/fixture.h"

using namespace tt;
using namespace tt::app;

namespace {

// One counter (serve at its zone, z 7.3), one stop (pay spot at x 12.5), a player at the origin.
struct Town {
  test::TestWorld tw;
  GameObject* counter = nullptr;
  GameObject* stop = nullptr;

  // Child positions are relative to the parent: the service zone lands at z 10 - 2.7 = 7.3 and the
  // pay spot at x 10 + 2.5 = 12.5, the figures the tests below expect.
  Town() {
    counter = &tw.volume("Counter", "Counter", {0, 0, 10}, {1.2f, 2, 1.2f});
    tw.volume("ServiceZone", "Table_holder", {0, 0, -2.7f}, {2.6f, 2, 1.8f}, counter);
    stop = &tw.volume("Stop", "Busstoppos", {10, 0, 18}, {1, 2, 1});
    tw.volume("PlayerSpot", "Playerbusstop3", {2.5f, 0, 0}, {2, 2, 2}, stop);
  }
  GameObject& money(Vec3 at) { return tw.volume("Money", "Money", at, {0.7f, 0.4f, 0.7f}); }
  // The price is what is still owed, so 0 makes a buy point that is already paid off.
  GameObject& buyPoint(Vec3 at, int price) {
    GameObject& z = tw.volume("Buy", "Simplelab_buypoint", at, {2.6f, 2, 2.6f});
    tw.add<Simple_Buypoints>(z).purchaseAmount = price;
    return z;
  }
  // A passenger at the counter, waiting for its receipt.
  void atCounter() { tw.add<Customer>(tw.object("Passenger")).counterother = counter; }
  // A passenger with its receipt, at the stop, waiting to pay.
  void atStop() {
    GameObject& p = tw.object("Passenger");
    auto& c = tw.add<Customer>(p);
    // The counter stays set here too; the stop and the state are what set this passenger apart
    // from the one atCounter makes.
    c.counterother = counter;
    c.Busstopposother = stop;
    c.cs = Customerstate::second_state;
    tw.add<SplineFollower>(p);
  }
  // Reads the town with a new reader each time, so the step depends on the present state alone.
  // The player stands at the origin unless told otherwise, and nearness is measured from there.
  Step step(int wallet, Vec3 player = {}) {
    TownReader reader(tw.world());
    return nextStep(reader.look(), wallet, player, counterZones(tw.world()));
  }
};

struct Case {
  const char* what;
  // Runs on a fresh town and returns the id, since the objects exist only once it has built them.
  std::function<ObjectId(Town&)> build;  // returns the object the step should name
  int wallet;
  StepKind expected;
};

// The cases fix an order of precedence: serve a waiting passenger, collect a fare at the stop,
// pick up money, buy what the wallet covers, and otherwise go to the counter.
TEST(NextStep, NamesTheStepANewcomerShouldTakeNext) {
  const std::vector<Case> cases = {
      {"an empty town: the counter, where customers will come", [](Town& t) { return t.counter->id(); }, 0,
       StepKind::Counter},
      {"a passenger waits at the counter: serve, even with money on the floor and a buy point paid off",
       [](Town& t) {
         // Money lies near and the wallet of 100 covers the price of 10, so the counter must win
         // against both.
         t.atCounter();
         t.money({1, 0, 1});
         t.buyPoint({-3, 0, 0}, 10);
         return t.counter->id();
       },
       100, StepKind::Counter},
      {"a passenger waits at the stop: go and be paid, before money on the floor",
       [](Town& t) {
         t.atStop();
         t.money({1, 0, 1});
         return t.stop->id();
       },
       0, StepKind::Stop},
      {"money on the floor: the nearest item",
       [](Town& t) {
         // The farther item, about 12.7 units away, is made first; the one expected is about 2.2
         // away, so taking the first found would fail.
         t.money({9, 0, 9});
         return t.money({-2, 0, 1}).id();
       },
       0, StepKind::Money},
      {"money in hand: the cheapest buy point it pays off",
       [](Town& t) {
         // A wallet of 100 covers 80 and 60 but not 200. The 60 one is also the farthest at 9
         // units, so price has to decide, not distance.
         t.buyPoint({5, 0, 0}, 80);
         t.buyPoint({-5, 0, 0}, 200);
         return t.buyPoint({9, 0, 0}, 60).id();
       },
       100, StepKind::Buy},
      {"too little for any buy point: the counter, to earn more",
       [](Town& t) {
         t.buyPoint({5, 0, 0}, 300);
         t.buyPoint({-5, 0, 0}, 150);
         return t.counter->id();
       },
       40, StepKind::Counter},
      {"an empty wallet sends nobody to a buy point",
       [](Town& t) {
         t.buyPoint({5, 0, 0}, 60);
         return t.counter->id();
       },
       0, StepKind::Counter},
      {"a paid-off buy point (nothing owed) is no step",
       [](Town& t) {
         // The wallet of 50 would cover a price of 0, so this must be ruled out by the debt and
         // not by the money in hand.
         t.buyPoint({5, 0, 0}, 0);
         return t.counter->id();
       },
       50, StepKind::Counter},
  };
  for (const Case& c : cases) {
    Town town;
    ObjectId want = c.build(town);
    Step s = town.step(c.wallet);
    EXPECT_EQ(s.kind, c.expected) << c.what;
    EXPECT_EQ(s.id, want) << c.what;
  }
}

TEST(NextStep, PointsAtTheMiddleOfTheZoneThatCounts) {
  Town town;
  town.atStop();
  EXPECT_LT(distance(town.step(0).spot, Vec3{12.5f, 0, 18}), 1e-3f) << "the stop's pay spot, not the stop";
  Town empty;
  EXPECT_LT(distance(empty.step(0).spot, Vec3{0, 0, 7.3f}), 1e-3f) << "the counter's service zone, not its desk";
}

TEST(NextStep, CountsTheQueueCloseBehindAWaitingCounter) {
  Town town;
  town.atCounter();
  // The counter is at z 10, so these two stand 4 and 30 units behind it.
  for (float z : {14.0f, 40.0f}) {  // one in the queue, one far up the path
    GameObject& p = town.tw.object("Queued", nullptr, {0, 0, z});
    town.tw.add<Customer>(p);
  }
  TownView v = TownReader(town.tw.world()).look();
  // The stop is in the town as well but has nobody waiting, so it is not reported as a place. The
  // assertion also guards the index below.
  ASSERT_EQ(v.places.size(), 1u);
  EXPECT_EQ(v.places[0].waiting, 2) << "the one at the counter and the one close behind";
  EXPECT_EQ(v.queued.size(), 2u) << "both on their way are reported";
}

// Everything a view holds, as text, so that two views compare whole and a difference reads.
std::string describe(const TownView& v) {
  // Places and queue are written in the order the view holds them, so a mere change of order makes
  // the texts differ. The case that moves a buy point ahead of the money relies on this.
  std::string out;
  for (const Place& p : v.places) {
    out += std::to_string(int(p.kind)) + " #" + std::to_string(p.id.key()) + " at " + std::to_string(p.spot.x) + "," +
           std::to_string(p.spot.z) + " waiting " + std::to_string(p.waiting) + " owed " + std::to_string(p.owed) +
           " who";
    for (uint64_t w : p.who) out += " " + std::to_string(w);
    out += "\n";
  }
  out += "queued";
  for (uint64_t q : v.queued) out += " " + std::to_string(q);
  return out;
}

// The reader keeps what its last walk of the scene met; a change of any kind between two looks
// must read exactly as a reader that never looked before reads it.
TEST(TownReader, ReadsEveryChangeBetweenLooksAsAFreshReaderDoes) {
  struct Change {
    const char* what;
    // The passenger handed in as waiting is the one still queued at z 14, not the one already at
    // the counter.
    std::function<void(Town&, GameObject& money, GameObject& buy, Customer& waiting)> apply;
  };
  const std::vector<Change> changes = {
      {"collected money is retagged", [](Town&, GameObject& m, GameObject&, Customer&) { m.tag = "Untagged"; }},
      {"money is switched off", [](Town&, GameObject& m, GameObject&, Customer&) { m.setActive(false); }},
      {"money is gone", [](Town& t, GameObject& m, GameObject&, Customer&) { t.tw.world().destroy(&m); }},
      {"more money lands",
       [](Town& t, GameObject&, GameObject&, Customer&) {
         t.money({4, 0, 4});
       }},
      {"a buy point's zone loses its tag, and gets it back",
       [](Town&, GameObject&, GameObject& b, Customer&) { b.tag = "Untagged"; }},
      {"a buy point is paid off",
       [](Town&, GameObject&, GameObject& b, Customer&) { b.getComponent<Simple_Buypoints>()->purchaseAmount = 0; }},
      {"a queued passenger reaches the counter",
       [](Town& t, GameObject&, GameObject&, Customer& c) { c.counterother = t.counter; }},
      {"a passenger arrives", [](Town& t, GameObject&, GameObject&, Customer&) { t.atStop(); }},
      {"a passenger gives up",
       [](Town& t, GameObject&, GameObject&, Customer& c) { t.tw.world().removeComponent(&c); }},
      {"the counter is switched off",
       [](Town& t, GameObject&, GameObject&, Customer&) { t.counter->setActive(false); }},
      {"a buy point is moved ahead of the money in the scene",
       [](Town& t, GameObject&, GameObject& b, Customer&) { b.setParent(t.counter, true); }},
  };
  for (const Change& c : changes) {
    Town town;
    GameObject& money = town.money({-2, 0, 1});
    GameObject& buy = town.buyPoint({5, 0, 0}, 80);
    town.atCounter();
    Customer& queued = town.tw.add<Customer>(town.tw.object("Queued", nullptr, {0, 0, 14}));
    // This reader has to look once before the change; otherwise it would hold nothing from an
    // earlier walk that could be out of date.
    TownReader reader(town.tw.world());
    std::string before = describe(reader.look());
    c.apply(town, money, buy, queued);
    std::string after = describe(reader.look());
    // Without this, a change that leaves the view as it was would pass the comparison below and
    // prove nothing.
    EXPECT_NE(after, before) << c.what << ": the change shows";
    EXPECT_EQ(after, describe(TownReader(town.tw.world()).look())) << c.what;
    // The case is recognised by the words of its description, so rewording that text would
    // silently skip the second half of its check.
    if (std::string_view(c.what).find("gets it back") != std::string_view::npos) {
      buy.tag = "Simplelab_buypoint";
      // With the tag back, the view must match the first look in full, including the order of its
      // places.
      EXPECT_EQ(describe(reader.look()), before) << c.what;
    }
  }
}

}  // namespace

namespace {

// A player who looks inside a zone is inside: every mark painted on a zone stays within the
// volume that counts, in every scene.
TEST(FloorZones, NoPaintedPadReachesBeyondTheVolumeThatCounts) {
  for (const char* scene : {"town.json", "demo.json", "rooms.json"}) {
    World w;
    SceneLoadResult r = loadSceneFile(w, std::string(TT_SOURCE_DIR "/scenes/") + scene);
    ASSERT_TRUE(r.ok()) << scene;
    int zones = 0;
    forEachObject(w, [&](GameObject& zone) {
      // Leaves just this object; the walk goes on with the next. The assertion below likewise
      // returns from the lambda alone.
      if (!isZoneTag(zone.tag)) return;
      const Collider* c = zone.getComponent<Collider>();
      ASSERT_NE(c, nullptr) << w.pathOf(zone);
      Aabb b = c->worldBounds();
      ++zones;
      // A std::function, so that the lambda can call itself for the children at whatever depth a
      // mark is painted.
      std::function<void(const GameObject&)> marks = [&](const GameObject& o) {
        if (const Visual* v = o.getComponent<Visual>(); v && v->shape == "plane") {
          Vec3 s = o.lossyScale(), at = o.position();
          // Half the painted size after scaling: a plane 2.6 wide at scale 1 reaches 1.3 to each
          // side of its centre. Rotation is not read, so this suits marks that lie square to the
          // axes.
          float hx = v->size.x * s.x * 0.5f, hz = v->size.z * s.z * 0.5f;
          // The slack of 0.001 lets a mark exactly as large as its zone pass despite float
          // rounding.
          EXPECT_TRUE(at.x - hx >= b.min.x - 1e-3f && at.x + hx <= b.max.x + 1e-3f && at.z - hz >= b.min.z - 1e-3f &&
                      at.z + hz <= b.max.z + 1e-3f)
              << scene << ": " << w.pathOf(o) << " is painted beyond its zone";
        }
        for (int i = 0; i < o.childCount(); ++i)
          if (const GameObject* ch = o.child(i)) marks(*ch);
      };
      // Starts at the zone itself, so a plane on the zone object is checked like those on its
      // children.
      marks(zone);
    });
    // A scene in which no tag is recognised would otherwise pass without a single mark having been
    // looked at.
    EXPECT_GT(zones, 0) << scene;
  }
}

}  // namespace
