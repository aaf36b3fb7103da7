// A small town with one bus line for tests: a counter, stops in bays off a road, a bus template,
// a passenger template, and the line's spawners.
//
//   spawn (-40,20) --road z=20--> P0 (sx-10,20) -> P1 (sx-4,20) -> P2 parking (sx,14)
//   pulling out: back to P1 through "Backdestination" (sx-2,18), then P3 (sx-2,40) past "Exit".
//   Passengers: counter path (-20,0,0) -> counter (0,0,0); stop path n (1.5,0,0) -> stop (sx,0,10).
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "busline/bus.h"
#include "busline/bus_stop.h"
#include "busline/customer.h"
#include "busline/seats.h"
#include "busline/spawners.h"
#include "core/counter.h"
#include "core/gamemanager.h"
#include "host/nav.h"
#include "host/spline.h"
#include "host/store.h"
#include "tests/support/fixture.h"

namespace tt::test {

inline constexpr float kStopSpacing = 30;

inline float stopX(int n) { return kStopSpacing * float(n); }

inline SplinePath& addPath(TestWorld& tw, const std::string& name, std::vector<Vec3> points,
                           GameObject* parent = nullptr) {
  GameObject& o = tw.object(name, parent);
  auto& p = tw.add<SplinePath>(o);
  p.setPoints(std::move(points));
  return p;
}

// A counter customer template of class T (Customer, Customer2, Customer3): child 0 is the receipt
// landing point, child 1 the back volume.
template <class T>
GameObject& customerTemplate(TestWorld& tw, const std::string& name, GameObject* money, float speed = 3) {
  GameObject& c = tw.templ(name);
  auto& f = tw.add<SplineFollower>(c);
  f.followSpeed = speed;
  auto& agent = tw.add<NavAgent>(c);
  agent.speed = 4;
  auto& body = tw.add<CapsuleCollider>(c);
  body.setRadius(0.3f);
  tw.add<RigidBody>(c);
  auto& anim = tw.add<Animator>(c);
  auto& cust = tw.add<T>(c);
  cust.anim = &anim;
  cust.moneyPrefab = money;
  GameObject& landing = tw.templ("ReceiptPoint", &c);
  landing.setLocalPosition({0, 1.5f, 0.4f});
  GameObject& back = tw.templ("Back", &c);
  back.tag = "Customer_back";
  back.setLocalPosition({0, 0, -0.8f});
  auto& box = tw.add<BoxCollider>(back);
  box.setTrigger(true);
  box.setSize({0.6f, 2, 0.4f});
  return c;
}

inline GameObject& moneyTemplate(TestWorld& tw) {
  GameObject& m = tw.templ("Money");
  m.tag = "Money";
  m.setLocalPosition({0, 0.1f, 0});
  auto& box = tw.add<BoxCollider>(m);
  box.setTrigger(true);
  box.setSize({0.5f, 0.2f, 0.5f});
  return m;
}

struct CounterArea {
  GameObject* object = nullptr;
  Counter* counter = nullptr;
  GameObject* zone = nullptr;  // the player's service zone, tag "Table_holder"
  SplinePath* path = nullptr;  // (-20,0,0) -> (0,0,0)
};

inline CounterArea counterArea(TestWorld& tw, GameObject* parent) {
  CounterArea a;
  GameObject& receipt = tw.templ("Receipt");
  a.object = &tw.object("Counter", parent);
  a.object->tag = "Counter";
  auto& box = tw.add<BoxCollider>(*a.object);
  box.setTrigger(true);
  box.setSize({1, 2, 1});
  GameObject& holder = tw.object("TableHolder", a.object, {0, 1, 0});
  a.zone = &tw.volume("ServiceZone", "Table_holder", {0, 0, -3}, {2, 2, 2}, a.object);
  a.counter = &tw.add<Counter>(*a.object);
  a.counter->receipt = &receipt;
  a.counter->tableholder = &holder;
  a.path = &addPath(tw, "CounterPath", {{-20, 0, 0}, {0, 0, 0}}, parent);
  return a;
}

// The classes and scene values of each line.
struct Line1Types {
  using Stop = BusStops;
  using BusT = Bus;
  using Seat = PassengerSeats;
  using Spawner = BusSpawner;
  using Pawner = PassengerPawner;
  using Cust = Customer;
  static constexpr bool staged = true;
  static constexpr const char* spotTag = "Playerposatbusstop";
  static std::vector<Ref<SplinePath>>& paths(Gamemanager& g) { return g.paths; }
};
struct Line2Types {
  using Stop = BusStops2;
  using BusT = Bus2;
  using Seat = Passengerseats2;
  using Spawner = Busspawner2;
  using Pawner = PassengerPawner2;
  using Cust = Customer2;
  static constexpr bool staged = false;
  static constexpr const char* spotTag = "Playerbusstop2";
  static std::vector<Ref<SplinePath>>& paths(Gamemanager& g) { return g.paths2; }
};
struct Line3Types {
  using Stop = BusStops3;
  using BusT = Bus3;
  using Seat = Passengerseats3;
  using Spawner = Busspawner3;
  using Pawner = PassengerPawner3;
  using Cust = Customer3;
  static constexpr bool staged = false;
  static constexpr const char* spotTag = "Playerbusstop3";
  static std::vector<Ref<SplinePath>>& paths(Gamemanager& g) { return g.paths3; }
};

template <class L>
struct StopParts {
  GameObject* object = nullptr;
  typename L::Stop* stop = nullptr;
  GameObject* destination = nullptr;
  GameObject* backdestination = nullptr;
  GameObject* exit = nullptr;
  GameObject* playerSpot = nullptr;
  GameObject* buypoint = nullptr;  // line 1 only
};

// Stop n with the bay route of four target points.
template <class L>
StopParts<L> lineStop(TestWorld& tw, GameObject& line, int n) {
  StopParts<L> s;
  float sx = stopX(n);
  Vec3 at{sx, 0, 10};
  s.object = &tw.object("Stop" + std::to_string(n), &line, at);
  s.object->tag = "Busstoppos";
  auto& box = tw.add<BoxCollider>(*s.object);
  box.setTrigger(true);
  box.setSize({1, 2, 1});
  auto local = [&](Vec3 world) { return world - at; };
  s.destination = &tw.volume("Destination", "Destination", local({sx, 0, 14}), {1, 1, 1}, s.object);
  s.backdestination = &tw.volume("Backdestination", "Backdestination", local({sx - 2, 0, 18}), {1, 1, 1}, s.object);
  s.exit = &tw.volume("Exit", "Exit", local({sx - 2, 0, 35}), {2, 2, 2}, s.object);
  s.playerSpot = &tw.volume("PlayerSpot", L::spotTag, {2.5f, 0, 0}, {2, 2, 2}, s.object);
  s.stop = &tw.add<typename L::Stop>(*s.object);
  const Vec3 route[] = {{sx - 10, 0, 20}, {sx - 4, 0, 20}, {sx, 0, 14}, {sx - 2, 0, 40}};
  for (int i = 0; i < 4; ++i)
    s.stop->targetpoints.push_back(&tw.object("P" + std::to_string(i), s.object, local(route[i])));
  s.stop->busstopnumber = n;
  if constexpr (L::staged) {
    s.buypoint = &tw.volume("BuyPoint", "BuyPoint", {2.5f, 0, -3}, {2, 2, 2}, s.object);
    s.buypoint->setActive(false);
    s.stop->unlockobject = 100 + n;
    s.stop->sr_number = {200 + 3 * n, 201 + 3 * n, 202 + 3 * n};
    s.stop->purchaseAmount = {20, 30};
    s.stop->buypoint = s.buypoint;
  }
  return s;
}

inline std::string stageKey(int n) { return prefixKey("Currentobject", 100 + n); }

// Bus template of class B: children are three bodies, the seats of class S (hidden for line 1,
// whose buses open them) and the labels.
template <class B, class S>
GameObject& busTemplate(TestWorld& tw, const std::string& name, int seats, bool seatsHidden) {
  GameObject& b = tw.templ(name);
  b.tag = "Vehicle";
  auto& bus = tw.add<B>(b);
  bus.mindistance = 0.3f;
  bus.speed = 10;
  tw.add<RigidBody>(b);
  auto& box = tw.add<BoxCollider>(b);
  box.setTrigger(true);
  box.setSize({2, 2, 2});
  std::vector<ObjectRef> bodies;
  for (int i = 0; i < 3; ++i) {
    GameObject& body = tw.templ("Body" + std::to_string(i), &b);
    body.setActive(!seatsHidden && i == 0);
    bodies.push_back(&body);
  }
  std::vector<ObjectRef> seatObjs;
  const Vec3 offsets[] = {{-0.4f, 0, -0.4f}, {0.4f, 0, -0.4f}, {-0.4f, 0, 0.4f}, {0.4f, 0, 0.4f}};
  for (int i = 0; i < seats; ++i) {
    GameObject& seat = tw.templ("Seat" + std::to_string(i), &b);
    seat.setLocalPosition(offsets[i % 4]);
    tw.add<S>(seat);
    seat.setActive(!seatsHidden);
    seatObjs.push_back(&seat);
  }
  GameObject& text = tw.templ("CountText", &b);
  text.setActive(false);
  GameObject& count = tw.templ("Count", &text);
  GameObject& total = tw.templ("Total", &text);
  bus.passengercount = &tw.add<WorldLabel>(count);
  bus.total_passenger = &tw.add<WorldLabel>(total);
  bus.passengercountText = &text;
  if constexpr (std::is_same_v<B, Bus>) {
    bus.passengersseats = 2;  // stage 0's seats, until the bus reads its stop's counter
    bus.upgradedcars = bodies;
    bus.passengerSeat = seatObjs;
  } else {
    bus.passengersseats = seats;
    bus.newpassengerrequired = seats;
  }
  return b;
}

template <class L>
struct LineScene {
  using BusT = typename L::BusT;
  using Cust = typename L::Cust;
  GameObject* town = nullptr;
  GameObject* line = nullptr;
  Gamemanager* gm = nullptr;
  CounterArea counter;
  std::vector<StopParts<L>> stops;
  typename L::Spawner* busSpawner = nullptr;
  GameObject* pawnerObject = nullptr;
  typename L::Pawner* pawner = nullptr;
  GameObject* busTemplate = nullptr;
  GameObject* passengerTemplate = nullptr;
  GameObject* money = nullptr;

  std::vector<BusT*> buses(TestWorld& tw) const { return tw.world().template findAll<BusT>(*line); }
  std::vector<Cust*> passengers(TestWorld& tw) const { return tw.world().template findAll<Cust>(*line); }
  BusT* busAt(int n) const {
    for (BusT* b : line->world().template findAll<BusT>(*line))
      if (b->reservedStop() == stops[size_t(n)].stop) return b;
    return nullptr;
  }
  // A passenger placed on the counter path at `position`, as the passenger spawner does.
  Cust& passengerAt(TestWorld& tw, float position) {
    GameObject& c = tw.world().clone(*passengerTemplate, {-20, 0, 0}, Quat{}, line);
    auto* f = c.getComponent<SplineFollower>();
    f->setPath(counter.path);
    f->setPosition(position);
    return *c.getComponent<Cust>();
  }
};

// One line with `stopCount` stops, its spawners (passenger spawner hidden) and templates. Line 1
// buses open their seats by stage counter; line 2 and 3 buses carry `seats` seats.
template <class L>
LineScene<L> buildLine(TestWorld& tw, int stopCount = 2, int seats = 4, float passengerSpeed = 3) {
  LineScene<L> l;
  l.town = &tw.object("Town");
  l.money = &moneyTemplate(tw);
  l.counter = counterArea(tw, l.town);
  l.line = &tw.object("Line", l.town);
  GameObject& gmObj = tw.object("Gamemanager", l.town);
  l.gm = &tw.add<Gamemanager>(gmObj);
  for (int n = 0; n < stopCount; ++n) {
    l.stops.push_back(lineStop<L>(tw, *l.line, n));
    L::paths(*l.gm).push_back(&addPath(tw, "StopPath" + std::to_string(n), {{1.5f, 0, 0}, {stopX(n), 0, 10}}, l.town));
  }
  l.busTemplate = &busTemplate<typename L::BusT, typename L::Seat>(tw, "Bus", L::staged ? 4 : seats, L::staged);
  l.passengerTemplate = &customerTemplate<typename L::Cust>(tw, "Passenger", l.money, passengerSpeed);

  GameObject& spawnPos = tw.object("BusSpawnPos", l.line, {-40, 0, 20});
  GameObject& spawnerObj = tw.object("BusSpawner", l.line);
  l.busSpawner = &tw.add<typename L::Spawner>(spawnerObj);
  l.busSpawner->customerPrefab = {l.busTemplate};
  l.busSpawner->spawnPos = &spawnPos;

  l.pawnerObject = &tw.object("PassengerSpawner", l.line);
  l.pawnerObject->setActive(false);
  GameObject& passengerPos = tw.object("PassengerSpawnPos", l.line, {-20, 0, 0});
  l.pawner = &tw.add<typename L::Pawner>(*l.pawnerObject);
  l.pawner->customerPrefab = {l.passengerTemplate};
  l.pawner->spawnPos = &passengerPos;
  l.pawner->path = l.counter.path;
  l.busSpawner->passengerSpawner = l.pawnerObject;
  return l;
}

// Game times at which objects of one name were created.
class Creations {
 public:
  Creations(TestWorld& tw, std::string name) {
    auto* self = this;
    World* w = &tw.world();
    tw.world().addEventListener([self, w, name = std::move(name)](const WorldEvent& e) {
      if (e.kind == WorldEvent::ObjectCreated && e.text == name) self->times.push_back(w->time());
    });
  }
  int count() const { return int(times.size()); }
  std::vector<double> times;
};

using Line1 = LineScene<Line1Types>;
inline Line1 buildLine1(TestWorld& tw, int stopCount = 2) { return buildLine<Line1Types>(tw, stopCount); }

// A line whose passenger spawner is never shown: the buses come, every passenger is the test's own.
template <class L = Line1Types>
LineScene<L> quietLine(TestWorld& tw, int stopCount = 2, int seats = 2) {
  LineScene<L> l = buildLine<L>(tw, stopCount, seats);
  l.busSpawner->passengerSpawner = {};
  return l;
}

inline SplineFollower& follower(const Component& c) { return *c.getComponent<SplineFollower>(); }
inline bool idle(const Component& c) {
  auto* a = c.getComponent<Animator>();
  return a && a->getBool("Idle");
}

// Payments lying in the scene (clones at the top of the scene tagged "Money").
inline int moneyOnTheGround(TestWorld& tw) {
  int n = 0;
  for (ObjectId id : tw.world().roots())
    if (GameObject* o = tw.world().get(id); o && o->tag == "Money") ++n;
  return n;
}

// The scene's start hooks run in its first frame, so its timeline begins one frame in.
inline constexpr double kSceneStart = TestWorld::kFrame;

}  // namespace tt::test
