// Line 1 played end to end: a player steered by a scripted joystick serves the counter, visits both
// stops and picks up the money for several minutes, and the line keeps its books straight.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/player_controller.h"
#include "core/playermanager.h"
#include "tests/busline/line_scene.h"

namespace tt::test {
namespace {

// The player: mover, sensor volume, the two interaction components and a joystick.
struct Player {
  GameObject* object = nullptr;
  PlayerController* pc = nullptr;
};

Player addPlayer(TestWorld& tw, Vec3 at) {
  Player p;
  p.object = &tw.object("Player", nullptr, at);
  p.object->tag = "Player";
  tw.object("Model", p.object);
  tw.volume("Sensor", "Untagged", {0, 1, 0}, {1.5f, 2, 1.5f}, p.object);
  auto& mover = tw.add<CharacterController>(*p.object);
  mover.radius = 0.4f;
  auto& anim = tw.add<Animator>(*p.object);
  auto& pm = tw.add<Playermanager>(*p.object);
  pm.animplayer = &anim;
  p.pc = &tw.add<PlayerController>(*p.object);
  p.pc->joystick = &tw.add<Joystick>(tw.object("Joystick"));
  p.pc->controller = &mover;
  p.pc->anim = &anim;
  return p;
}

// Walks to each point in turn and stands there for its time, round and round.
class Route {
 public:
  struct Leg {
    Vec3 to;
    double stand;
  };
  explicit Route(std::vector<Leg> legs) : legs_(std::move(legs)) {}

  // Sets the joystick for this frame.
  void steer(TestWorld& tw, const GameObject& player) {
    const Leg& leg = legs_[next_];
    Vec3 d = leg.to - player.position();
    d.y = 0;
    if (standing_ < 0 && d.length() < 0.3f) standing_ = 0;
    if (standing_ >= 0) {
      tw.world().input().setJoystick({0, 0});
      standing_ += TestWorld::kFrame;
      if (standing_ >= leg.stand) {
        standing_ = -1;
        next_ = (next_ + 1) % legs_.size();
      }
      return;
    }
    Vec3 n = d.normalized();
    tw.world().input().setJoystick({n.x, n.z});
  }

 private:
  std::vector<Leg> legs_;
  size_t next_ = 0;
  double standing_ = -1;  // seconds stood at the current point; -1 while walking
};

class LinePlay : public ::testing::TestWithParam<uint64_t> {};

TEST_P(LinePlay, APlayerServesLineOneForMinutesAndNothingIsLost) {
  TestWorld tw(GetParam());
  tw.floor();
  Line1 l = buildLine1(tw, 2);
  Player player = addPlayer(tw, {0, 0, -3});

  // Counter zone, then each stop's player spot and the place where its passengers pay. Walking
  // from the counter to stop 0 crosses that stop's upgrade buy point whenever it is shown.
  auto spot = [&](int n) { return l.stops[size_t(n)].playerSpot->position(); };
  auto paid = [&](int n) { return l.stops[size_t(n)].object->position() + Vec3{-0.6f, 0, -0.6f}; };
  Route route({{{0, 0, -3}, 6}, {spot(0), 3}, {paid(0), 0.5}, {spot(1), 3}, {paid(1), 0.5}});

  int moneyCollected = 0, passengersGone = 0, busesMade = 0;
  tw.world().addEventListener([&](const WorldEvent& e) {
    if (e.kind == WorldEvent::ObjectDestroyed && e.text == "Money") ++moneyCollected;
    if (e.kind == WorldEvent::ObjectDestroyed && e.text == "Passenger") ++passengersGone;
    if (e.kind == WorldEvent::ObjectCreated && e.text == "Bus") ++busesMade;
  });
  // Keyed by handle (index and generation): addresses of destroyed objects are reused.
  auto key = [](ComponentId id) { return uint64_t(id.index) << 32 | id.gen; };
  std::set<uint64_t> passengersSeen;
  std::map<uint64_t, uint64_t> seatHolder;
  std::map<uint64_t, int> lastCount;
  std::map<int, std::set<uint64_t>> busesAtStop;
  int boarded = 0;

  constexpr double kMinutes = 5;
  for (long frame = 0; frame < long(kMinutes * 60 * 60); ++frame) {
    route.steer(tw, *player.object);
    tw.frame();
    for (Customer* c : l.passengers(tw)) {
      passengersSeen.insert(key(c->id()));
      if (const PassengerSeats* s = c->passengerseat.get()) {
        auto [it, fresh] = seatHolder.emplace(key(s->id()), key(c->id()));
        ASSERT_TRUE(fresh || it->second == key(c->id())) << "seat taken twice at " << tw.time();
      }
    }
    for (Bus* b : l.buses(tw)) {
      int& last = lastCount[key(b->id())];
      if (b->counter > last) boarded += b->counter - last;
      last = b->counter;  // also follows the reset when the bus pulls out
      if (const BusStops* s = b->reservedStop()) busesAtStop[s->busstopnumber].insert(key(b->id()));
    }
  }

  const int alive = int(l.passengers(tw).size());
  SCOPED_TRACE(testing::Message() << "passengers made " << passengersSeen.size() << ", boarded " << boarded
                                  << ", still on their way " << alive << ", buses made " << busesMade
                                  << ", money collected " << moneyCollected);
  // Every passenger made has boarded a bus or is still on its way; nobody left by an exit.
  EXPECT_EQ(int(passengersSeen.size()), boarded + alive);
  EXPECT_EQ(passengersGone, boarded);
  for (const std::string& line : tw.log().lines()) EXPECT_NE(line, "Count");
  EXPECT_GE(boarded, 12) << "the player kept the line busy";
  // Buses keep cycling (2 of the first batch, then one per departure) at both stops.
  EXPECT_GE(busesMade, 8);
  for (int n = 0; n < 2; ++n) EXPECT_GE(busesAtStop[n].size(), 3u) << "stop " << n;

  // The books: 10 per money item picked up, less what the stops' upgrade buy points took.
  int taken = 0;
  for (auto& s : l.stops) {
    const BusStops& b = *s.stop;
    int stage = b.stage();
    const int prices[] = {20, 30};
    for (int t = 0; t < stage && t < 2; ++t) taken += prices[t];
    if (stage < 2)
      taken +=
          prices[stage] - tw.store().getInt(numberKey(b.sr_number[size_t(stage)], "PurchaseAmount"), prices[stage]);
  }
  EXPECT_GT(moneyCollected, 0);
  EXPECT_GT(taken, 0) << "the walk crosses stop 0's upgrade buy point";
  EXPECT_EQ(tw.store().getInt("totaldollar", 0), 10 * moneyCollected - taken) << "taken " << taken;
}

INSTANTIATE_TEST_SUITE_P(Seeds, LinePlay, ::testing::Values(2, 5, 7));

}  // namespace
}  // namespace tt::test
