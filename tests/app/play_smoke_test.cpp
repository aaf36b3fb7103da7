// The front end's headless logic (characters, props, thumb stick, settings, game session, options,
// scripted mouse input, moving a save aside) and a smoke test of the real window under Xvfb.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/desktop/play_args.h"
#include "app/desktop/pointer_script.h"
#include "app/desktop/save_aside.h"
#include "app/render/badges.h"
#include "app/render/character.h"
#include "app/render/crowd.h"
#include "app/render/fills.h"
#include "app/render/props.h"
#include "app/render/settings_panel.h"
#include "app/render/thumb_stick.h"
#include "app/session.h"
#include "busline/bus_stop.h"
#include "host/frontend.h"
#include "host/save_lock.h"
#include "host/store.h"
#include "host/world.h"
#include "tests/app/run_program.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

using namespace tt;
using namespace tt::app;
namespace fs = std::filesystem;

namespace {

const std::string kDemo = TT_SOURCE_DIR "/tests/app/data/play_demo.json";

// An animator with one parameter set, as the game would set it.
struct Param {
  // The parameter key passed to the animator's setter. Test output prints it with the value, so a
  // failure says which entry of the table is wrong.
  const char* name;
  int value;  // booleans: 1
  bool isInt;
  // The motion `chooseMotion` must return when this parameter alone is set.
  Motion expected;
};

// Sets exactly one parameter on a fresh animator, so a test sees that parameter's effect in
// isolation. Integers go through unchanged, which keeps "Dance" 1 and 2 apart, while booleans
// collapse to zero or non-zero.
Animator animatorWith(const Param& p) {
  Animator a;
  if (p.isInt) a.setInteger(p.name, p.value);
  else a.setBool(p.name, p.value != 0);
  return a;
}

// Builds a default figure, so two results can differ only through the motion and the time given.
// Comparisons between motions must therefore use the same `t`.
Parts figureAt(const MotionChoice& m, double t) {
  Parts out;
  characterParts(Figure{}, m, t, 0.0f, out);
  return out;
}

// Adds up the absolute differences of all 16 matrix entries, part by part in list order. Meshes
// and colours are not compared. Lists of different length return 1e9, which counts as "very
// different": one entry off by 0.1 gives 0.1, one extra part gives 1e9.
float difference(const Parts& a, const Parts& b) {
  if (a.size() != b.size()) return 1e9f;
  float d = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 16; ++k) d += std::fabs(a[i].local.m[k] - b[i].local.m[k]);
  return d;
}

// The twelve poses are left out because the test of moving animations walks this table and expects
// visible motion. Both "Dance" rows expect the same `Motion`, so only comparing the drawn figures
// can tell the two dances apart.
const std::vector<Param> kParams = {
    {"Run", 1, false, Motion::Run},
    {"Walkplate", 1, false, Motion::Carry},
    {"Typing", 1, false, Motion::Typing},
    {"Idle", 1, false, Motion::Idle},
    {"isWalking", 1, false, Motion::Walk},
    {"Playing", 1, false, Motion::Playing},
    {"Dancing", 1, false, Motion::Dancing},
    {"Hit", 1, false, Motion::Hit},
    {"TableGame", 1, false, Motion::TableGame},
    {"isEating", 1, false, Motion::Eating},
    {"Dance", 1, true, Motion::Dance},
    {"Dance", 2, true, Motion::Dance},
};

}  // namespace

// ---- characters ---------------------------------------------------------------------------------

TEST(Character, EveryAnimationParameterVisiblyChangesTheFigure) {
  // The 12 table rows and 12 poses make 24 entries, and each is compared with every earlier one:
  // 276 pairs in all.
  std::vector<Param> all = kParams;
  for (int pose = 1; pose <= 12; ++pose) all.push_back({"pose", pose, true, Motion::Pose});
  // No animator at all gives the standing figure used as the baseline. It is sampled at 1.3 s like
  // the others, so elapsed time adds nothing to the differences.
  Parts stand = figureAt(chooseMotion(nullptr), 1.3);
  std::vector<Parts> seen;
  for (const Param& p : all) {
    Animator a = animatorWith(p);
    MotionChoice m = chooseMotion(&a);
    EXPECT_EQ(m.motion, p.expected) << p.name << "=" << p.value;
    Parts f = figureAt(m, 1.3);
    EXPECT_GT(difference(f, stand), 0.5f) << p.name << "=" << p.value << " looks like standing still";
    // No two parameters (nor two poses or dances) may look the same.
    for (size_t i = 0; i < seen.size(); ++i)
      EXPECT_GT(difference(f, seen[i]), 0.3f) << p.name << "=" << p.value << " looks like entry " << i;
    // Added only after the comparisons, otherwise the figure would meet itself and the difference
    // would be 0.
    seen.push_back(f);
  }
}

TEST(Character, MovingAnimationsMoveOverTimeAndPosesHold) {
  for (const Param& p : kParams) {
    if (std::string(p.name) == "Idle") continue;  // idle sways too slowly to test in a short step
    Animator a = animatorWith(p);
    MotionChoice m = chooseMotion(&a);
    if (m.motion == Motion::Carry) continue;  // standing with a stack holds still; see below
    EXPECT_GT(difference(figureAt(m, 1.0), figureAt(m, 1.15)), 0.05f) << p.name << " is frozen";
  }
  // "Walkplate" alone chooses `Motion::Carry` and holds still. Adding "Run" must turn on `moving`
  // as well, so the carried stack no longer freezes the legs.
  Animator carry;
  carry.setBool("Walkplate", true);
  carry.setBool("Run", true);
  MotionChoice m = chooseMotion(&carry);
  EXPECT_TRUE(m.moving);
  EXPECT_GT(difference(figureAt(m, 1.0), figureAt(m, 1.15)), 0.05f) << "carrying while running walks";

  // A pose holds its shape but breathes: it changes, a little.
  Animator pose;
  pose.setInteger("pose", 9);
  float held = difference(figureAt(chooseMotion(&pose), 1.0), figureAt(chooseMotion(&pose), 2.0));
  EXPECT_GT(held, 1e-3f) << "a held pose looks frozen";
  Animator other;
  other.setInteger("pose", 4);
  // The limit is relative, since a sum over all parts has no natural scale. If poses 9 and 4 were
  // 8 apart at the same moment, one second of breathing in pose 9 would have to stay under 2.
  EXPECT_LT(held, 0.25f * difference(figureAt(chooseMotion(&pose), 1.0), figureAt(chooseMotion(&other), 1.0)))
      << "a held pose drifts as far as another pose";
}

TEST(Character, SwitchedOffControllerGoesLimpWhateverTheParameters) {
  Animator a;
  a.setBool("Run", true);
  a.setInteger("pose", 3);
  // Switched off after a boolean and a valid pose number are set, so `enabled` has to win over
  // both kinds of parameter.
  a.enabled = false;
  MotionChoice m = chooseMotion(&a);
  EXPECT_EQ(m.motion, Motion::Limp);
  // Lying down: nothing of it reaches higher than a third of its standing height.
  Figure fig;
  Parts out;
  characterParts(fig, m, 0.5, 0, out);
  // Each part's own origin is mapped through its matrix, so the check looks at where the parts sit
  // and not at their outermost corners.
  for (const Part& p : out) EXPECT_LT(p.local.point({0, 0, 0}).y, fig.size.y / 3);
}

TEST(Character, PeopleInTheSceneDrawAsFigures) {
  EXPECT_TRUE(drawsAsCharacter("character", ""));
  for (const char* kind : {"player", "customer", "ambient"}) EXPECT_TRUE(drawsAsCharacter("capsule", kind)) << kind;
  // The capsule shape passes with three kinds and fails with this one, so for a capsule the second
  // argument decides.
  EXPECT_FALSE(drawsAsCharacter("capsule", "lamp"));
}

TEST(Character, OutOfRangeNumbersFallBackToTheBooleans) {
  Animator a;
  // Poses run from 1 to 12 and dances from 1 to 2, so 13 and 0 lie just outside. Pose 13 stays set
  // for the rest of the test, and "Dance" is then tried just above its range with 3.
  a.setInteger("pose", 13);
  a.setInteger("Dance", 0);
  a.setBool("Idle", true);
  EXPECT_EQ(chooseMotion(&a).motion, Motion::Idle);
  a.setInteger("Dance", 3);
  EXPECT_EQ(chooseMotion(&a).motion, Motion::Idle);
}

// ---- props --------------------------------------------------------------------------------------

TEST(Props, HandledItemsAndBusesLookDifferent) {
  const char* kinds[] = {"money", "receipt", "sheet", "headphone", "bus"};
  Vec3 size{0.5f, 0.1f, 0.5f};
  std::vector<Parts> looks;
  for (const char* k : kinds) {
    Parts p;
    propParts(k, "box", size, {0.9f, 0.9f, 0.9f}, p);
    ASSERT_GT(p.size(), 1u) << k << " draws as a plain box";
    // `looks` is filled in the order of `kinds`, so index `i` names the right earlier item in the
    // message.
    for (size_t i = 0; i < looks.size(); ++i) EXPECT_GT(difference(p, looks[i]), 0.01f) << k << " vs " << kinds[i];
    looks.push_back(p);
  }
  Parts plain;
  propParts("", "cylinder", size, {1, 0, 0}, plain);
  // Must be an ASSERT, because the next line reads `plain[0]`.
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].mesh, Mesh::Cylinder);
  EXPECT_EQ(meshForShape("no such shape"), Mesh::Box);
  // An upright picture plane keeps its height; a floor zone keeps its footprint.
  Parts upright, flat;
  propParts("screen", "plane", {1.3f, 0.8f, 0.0f}, {1, 0, 0}, upright);
  propParts("buypoint", "plane", {2.6f, 0.0f, 2.6f}, {1, 0, 0}, flat);
  // The diagonal entries of an unrotated part's matrix are its scale along x, y and z, so `at(1,
  // 1)` is the drawn height.
  EXPECT_NEAR(upright[0].local.at(1, 1), 0.8f, 1e-6f);
  // The picture's depth was given as 0, yet its z scale must stay above zero: a zero scale would
  // flatten the matrix and leave it without an inverse.
  EXPECT_GT(upright[0].local.at(2, 2), 0.0f);
  EXPECT_NEAR(flat[0].local.at(0, 0), 2.6f, 1e-6f);
  EXPECT_LT(flat[0].local.at(1, 1), 0.05f);
}

// ---- fill images --------------------------------------------------------------------------------

TEST(Fills, FloorZonesGetAFloorRingSizedToTheZoneAndRaisedOnesFaceTheCamera) {
  World w;
  GameObject& zone = w.createObject("BuyPoint");
  zone.setPosition({5, 0, 2});
  GameObject& look = w.createObject("Look", &zone);
  Visual& plate = w.addComponent<Visual>(look);
  plate.shape = "plane";
  // The shorter side is 2.0, so a ring that fits has a radius below 1.0. The 2.6 side would
  // wrongly allow up to 1.3.
  plate.size = {2.6f, 0.02f, 2.0f};
  GameObject& floorFill = w.createObject("Fill", &look);
  floorFill.setLocalPosition({0, 0.05f, 0});
  GameObject& table = w.createObject("Table");
  GameObject& tableFill = w.createObject("Fill", &table);
  tableFill.setLocalPosition({0, 2.4f, 0});

  // The two fills share a name and differ in height above their parent: 0.05 lies on the floor,
  // 2.4 hangs above the table.
  EXPECT_TRUE(fillsOnFloor(floorFill));
  EXPECT_FALSE(fillsOnFloor(tableFill));
  float r = floorFillRadius(floorFill);
  EXPECT_LT(r, 1.0f) << "the ring stays inside the 2 m side of the zone";
  EXPECT_GT(r, 0.6f);
  // Only x and z are doubled, the directions in which a floor zone spreads. The radius must double
  // too, so it has to follow the parent's scale and not just the plate's `size`.
  look.setLocalScale({2, 1, 2});
  EXPECT_NEAR(floorFillRadius(floorFill), 2 * r, 1e-4f);
}

TEST(Badges, SiblingLabelsReadAsOneLineAndPricesKnowTheirPaidShare) {
  World w;
  auto label = [&](GameObject& parent, const char* name, float x, const char* text) {
    GameObject& o = w.createObject(name, &parent);
    o.setLocalPosition({x, 0, 0});
    w.addComponent<WorldLabel>(o).text = text;
  };
  // A bus's counts, turned to face the camera: read in their own left-to-right order, "3 / 4".
  GameObject& bus = w.createObject("Bus");
  GameObject& counts = w.createObject("CountText", &bus);
  counts.setLocalPosition({0, 3.2f, 0});
  // Half a turn about y mirrors the children's world x: "Count" at local -0.6 ends up at +0.6.
  // Sorting by world position would read "4 / 3", so the order has to come from local x.
  counts.setRotation(Quat::euler({0, 180, 0}));
  // Created out of reading order on purpose. Joining the labels in creation order would give "4",
  // "3", "/".
  label(counts, "Total", 0.6f, "4");
  label(counts, "Count", -0.6f, "3");
  label(counts, "Slash", 0, "/");
  // A single buy point: its price with the floor ring's share.
  GameObject& zone = w.createObject("Zone");
  zone.setPosition({10, 0, 0});
  GameObject& look = w.createObject("Look", &zone);
  label(look, "Price", 0, "150");
  // The fill is a sibling of the "Price" label under "Look", and its fill amount of 0.4 must
  // arrive as the badge's `paid` share.
  GameObject& fill = w.createObject("Fill", &look);
  fill.setLocalPosition({0, 0.05f, 0});
  w.addComponent<FillImage>(fill).setFillAmount(0.4f);
  // A stop's upgrade zone keeps no label: the owed amount of the stage in progress is shown.
  GameObject& stop = w.createObject("Stop");
  GameObject& upgrade = w.createObject("BuyPoint", &stop);
  upgrade.setPosition({-10, 0, 0});
  BusStops& stops = w.addComponent<BusStops>(stop);
  // Two stages are still to be bought, and the badge must show the first of them, 60, and not 160
  // or the sum.
  stops.purchaseAmount = {60, 160};
  stops.buypoint = &upgrade;
  GameObject& sign = w.createObject("Counter");
  label(sign, "Sign", 0, "TICKETS");

  std::vector<Badge> badges;
  collectBadges(w, badges);
  // Returns a pointer into `badges`, which may dangle once `collectBadges` refills the vector.
  // Look a badge up again after each collection.
  auto find = [&](const std::string& text) -> const Badge* {
    for (const Badge& b : badges)
      if (b.text == text) return &b;
    return nullptr;
  };
  // The bus's three labels merge into one badge; the prices 150 and 60 and the "TICKETS" sign make
  // the other three.
  ASSERT_EQ(badges.size(), 4u);
  const Badge* count = find("3 / 4");
  ASSERT_TRUE(count);
  EXPECT_FALSE(count->price);
  EXPECT_NEAR(count->at.y, 3.2f, 1e-4f) << "hangs where the labels' parent is";
  const Badge* price = find("150");
  ASSERT_TRUE(price);
  EXPECT_TRUE(price->price);
  EXPECT_NEAR(price->paid, 0.4f, 1e-5f);
  const Badge* owed = find("60");
  ASSERT_TRUE(owed);
  EXPECT_TRUE(owed->price);
  // A negative share means "not known", which keeps it apart from 0, nothing paid yet.
  EXPECT_LT(owed->paid, 0) << "a stop does not know how much of the price is paid";
  const Badge* plain = find("TICKETS");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->price);

  // A bus whose counts are off shows none; a stop's upgrade zone hidden while a bus boards shows
  // no price but says it comes back with the next bus, where it will be.
  upgrade.setActive(false);
  counts.setActive(false);
  collectBadges(w, badges);
  EXPECT_FALSE(find("60"));
  EXPECT_FALSE(find("3 / 4"));
  const Badge* later = find("next bus");
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->price);
  EXPECT_NEAR(later->at.x, -10, 1e-4f);
  // The price 150, the sign and "next bus" remain. The count also shows that `collectBadges`
  // replaces the old content: appending would leave 7.
  EXPECT_EQ(badges.size(), 3u);
  stops.purchaseAmount = {};  // nothing left to sell: no promise either
  collectBadges(w, badges);
  EXPECT_FALSE(find("next bus"));
}

TEST(Crowd, PeopleOnOneSpotAreDrawnApartAndOthersStayPut) {
  World w;
  auto person = [&](const char* name, Vec3 at) -> GameObject& {
    GameObject& o = w.createObject(name);
    o.setPosition(at);
    w.addComponent<Visual>(o).kind = "customer";
    return o;
  };
  // A, B and C stand at most about 0.11 apart (B to C: 0.05 in x and 0.1 in z), while each pair
  // must be drawn more than 0.5 apart.
  GameObject& a = person("A", {5, 0, 5});
  GameObject& b = person("B", {5.05f, 0, 5});  // the same waiting spot
  GameObject& c = person("C", {5, 0, 5.1f});
  GameObject& alone = person("Alone", {9, 0, 5});
  // Maps an object's index to the shift to draw it with. A missing entry means no shift, which is
  // how `drawn` reads it below.
  std::unordered_map<uint32_t, Vec3> off;
  spreadCrowd(w, off);
  auto drawn = [&](GameObject& o) {
    auto it = off.find(o.id().index);
    return o.position() + (it == off.end() ? Vec3{} : it->second);
  };
  EXPECT_FALSE(off.count(alone.id().index)) << "someone on their own is drawn where they are";
  GameObject* group[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      EXPECT_GT(distance(drawn(*group[i]), drawn(*group[j])), 0.5f) << group[i]->name << " and " << group[j]->name;
}

// ---- thumb stick --------------------------------------------------------------------------------

TEST(ThumbStick, DragSteersFromWhereTheThumbWentDown) {
  ThumbStick s;
  s.setPixelRatio(2);  // radius 120 px
  EXPECT_FLOAT_EQ(s.radiusPx(), 120);
  EXPECT_FALSE(s.used());  // the "drag to move" hint shows until the first touch
  s.pointerDown(7, 500, 500);
  EXPECT_TRUE(s.used());
  EXPECT_EQ(s.direction().x, 0);
  // 60 px of the 120 px radius gives 0.5.
  s.pointerMove(7, 560, 500);  // half way right
  EXPECT_NEAR(s.direction().x, 0.5f, 1e-5f);
  // The thumb is 300 px above the start, but the deflection stops at 1 and the drawn thumb at the
  // radius: 500 - 120 = 380. Screen y grows downwards while the direction's y grows upwards.
  s.pointerMove(7, 500, 200);  // far up the screen: forward, kept at full deflection
  EXPECT_NEAR(s.direction().y, 1.0f, 1e-5f);
  EXPECT_NEAR(s.thumb().y, 380, 1e-3f);
  s.pointerDown(8, 10, 10);  // a second finger changes nothing
  s.pointerMove(8, 900, 900);
  EXPECT_NEAR(s.direction().y, 1.0f, 1e-5f);
  // Lifting a finger that does not own the stick must not release it.
  s.pointerUp(8);
  EXPECT_TRUE(s.pressed());
  s.pointerUp(7);
  EXPECT_FALSE(s.pressed());
  EXPECT_EQ(s.direction().x, 0);
  EXPECT_EQ(s.direction().y, 0);
}

TEST(ThumbStick, LiftingTheOwnerReleasesWhileAnotherFingerStaysDown) {
  ThumbStick s;
  s.pointerDown(1, 100, 500);
  s.pointerMove(1, 100, 400);
  s.pointerDown(2, 300, 300);  // second finger down
  s.pointerUp(1);              // the stick's finger lifts first
  EXPECT_FALSE(s.pressed());
  EXPECT_EQ(s.direction().y, 0);
  // Pointer 2 went down while the stick was taken, so its later moves have no claim on it. Only a
  // new `pointerDown` on a free stick makes an owner.
  s.pointerMove(2, 300, 100);  // the other finger does not take it over
  EXPECT_FALSE(s.pressed());
  s.pointerDown(3, 50, 50);  // a new touch does
  EXPECT_EQ(s.pointer(), 3);
}

TEST(ThumbStick, KeysAreMergedAndDiagonalsAreNotFaster) {
  ThumbStick s;
  // Each component is 1 / √2, so the direction keeps length 1. Without that scaling a diagonal
  // would be about 1.41 times as fast.
  s.setKeys(true, false, false, true);  // up + right
  EXPECT_NEAR(s.direction().x, 0.70710678f, 1e-5f);
  EXPECT_NEAR(s.direction().y, 0.70710678f, 1e-5f);
  s.setKeys(true, true, false, false);  // opposite keys cancel
  EXPECT_EQ(s.direction().y, 0);
  // Left stays held during the drag that follows. The expected x of 0 therefore shows that the
  // drag replaces the keys and is not added to them.
  s.setKeys(false, false, true, false);
  s.pointerDown(0, 100, 100);
  s.pointerMove(0, 100, 160);  // a drag wins over the keys
  EXPECT_LT(s.direction().y, 0);
  EXPECT_EQ(s.direction().x, 0);
  // Has to clear the keys as well as the drag: if only the drag ended, the held left key would
  // steer again.
  s.cancel();  // focus lost: nothing stays held
  EXPECT_EQ(s.direction().x, 0);
}

// ---- settings panel -----------------------------------------------------------------------------

namespace {

// Presses the middle of the button labelled `label`; false when the panel shows no such button.
bool pressButton(SettingsPanel& p, const std::string& label, SettingsAction& action) {
  // Layout and press get the same width, height and pixel ratio, so a centre computed from one
  // lies inside the button of the other. The layout is read anew on each call, because the panel's
  // state may have changed since the last press.
  for (const auto& b : p.layout(780, 1688, 2).buttons)
    if (b.label == label) return p.press((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 780, 1688, 2, action);
  return false;
}

}  // namespace

TEST(SettingsPanel, GearOpensItAndStartOverAsksBeforeItActs) {
  SettingsPanel p;
  SettingsAction a;
  EXPECT_FALSE(p.press(400, 900, 780, 1688, 2, a)) << "a press on the town is the stick's";
  // Kept as a copy and used again for the later openings, as the gear's place depends on the same
  // window numbers throughout.
  auto gear = p.layout(780, 1688, 2);
  ASSERT_TRUE(p.press(gear.gearX, gear.gearY, 780, 1688, 2, a));
  EXPECT_TRUE(p.isOpen());
  EXPECT_EQ(a, SettingsAction::None);
  ASSERT_TRUE(pressButton(p, "Sound", a));
  EXPECT_EQ(a, SettingsAction::ToggleSound);
  ASSERT_TRUE(pressButton(p, "Vibration", a));
  EXPECT_EQ(a, SettingsAction::ToggleHaptics);
  // From here the test takes both ways out of the question, "Keep my town" and then "Start a new
  // town". Both close the panel, but only the second reports `StartOver`.
  ASSERT_TRUE(pressButton(p, "Start over...", a));
  EXPECT_EQ(a, SettingsAction::None) << "it only asks";
  EXPECT_TRUE(p.confirming());
  ASSERT_TRUE(pressButton(p, "Keep my town", a));
  EXPECT_EQ(a, SettingsAction::None);
  EXPECT_FALSE(p.isOpen());
  p.press(gear.gearX, gear.gearY, 780, 1688, 2, a);
  pressButton(p, "Start over...", a);
  ASSERT_TRUE(pressButton(p, "Start a new town", a));
  EXPECT_EQ(a, SettingsAction::StartOver);
  EXPECT_FALSE(p.isOpen());
  p.press(gear.gearX, gear.gearY, 780, 1688, 2, a);
  // The press returns true although it hits no button, so the caller knows it is used up and does
  // not hand it to the thumb stick.
  EXPECT_TRUE(p.press(5, 1680, 780, 1688, 2, a)) << "a press beside the card is the panel's";
  EXPECT_FALSE(p.isOpen()) << "and closes it";
}

// ---- game session -------------------------------------------------------------------------------

TEST(GameSession, StepsAtAFixedRateAndCapsCatchUp) {
  GameSession s;
  ASSERT_TRUE(s.open({kDemo, nullptr})) << (s.errors().empty() ? "" : s.errors()[0]);
  // 10 ms is less than one step of about 16.7 ms, so nothing runs, but the time must be kept for
  // the next call.
  EXPECT_EQ(s.advance(0.010), 0);
  EXPECT_EQ(s.advance(0.010), 1);  // 20 ms carried: one step, 3.3 ms left
  EXPECT_EQ(s.advance(3 * GameSession::kStep), 3);
  // A 5 s stall plays at most kMaxCatchUp.
  int n = s.advance(5.0);
  // One step of slack either way: the cast to int cuts off a fraction, and the time carried from
  // earlier calls can add a step.
  EXPECT_LE(n, int(GameSession::kMaxCatchUp / GameSession::kStep) + 1);
  EXPECT_GE(n, int(GameSession::kMaxCatchUp / GameSession::kStep) - 1);
  EXPECT_EQ(s.advance(-1.0), 0);
  // Every ordered comparison with NaN is false, so a plain test for negative time would let it
  // through and spoil the carried time.
  EXPECT_EQ(s.advance(std::nan("")), 0);
}

TEST(GameSession, JoystickMovesThePlayer) {
  GameSession s;
  ASSERT_TRUE(s.open({kDemo, nullptr}));
  ASSERT_TRUE(s.hasPlayer());
  Vec3 start = s.playerPosition();
  // Set once and held for all 60 steps, about one second of game time. The player must go more
  // than 2 along x and hardly drift in z.
  s.setJoystick({1, 0});
  for (int i = 0; i < 60; ++i) s.stepOnce();
  EXPECT_GT(s.playerPosition().x - start.x, 2.0f);
  EXPECT_NEAR(s.playerPosition().z, start.z, 0.2f);
}

TEST(GameSession, WalletSurvivesARestartThroughTheSave) {
  fs::path dir = fs::path(TT_BINARY_DIR) / "play_session_test";
  // Removed first, so a save left by an earlier run cannot supply the 70.
  fs::remove_all(dir);
  std::string path = (dir / "progress.db").string();
  {
    // The inner scope destroys this session before the second one opens the same file. The value
    // can then only come from the save.
    GameSession s;
    ASSERT_TRUE(s.open({kDemo, makeSqliteBackend(path)}));
    s.world().store().setInt("totaldollar", 70);
    // No frame runs: closing the session must still write it (exit, window closed).
  }
  GameSession again;
  ASSERT_TRUE(again.open({kDemo, makeSqliteBackend(path)}));
  EXPECT_EQ(again.wallet(), 70);
}

TEST(GameSession, BadSceneSaysWhereAndLeavesNoWorld) {
  fs::path bad = fs::path(TT_BINARY_DIR) / "play_bad_scene.json";
  {
    std::FILE* f = std::fopen(bad.string().c_str(), "w");
    // Valid JSON with a number where a name belongs, so the failure comes from reading the scene
    // and not from parsing the text.
    std::fputs("{\"objects\": [{\"name\": 3}]}", f);
    std::fclose(f);
  }
  GameSession s;
  EXPECT_FALSE(s.open({bad.string(), nullptr}));
  ASSERT_FALSE(s.errors().empty());
  EXPECT_NE(s.errors()[0].find("play_bad_scene.json"), std::string::npos) << s.errors()[0];
  EXPECT_FALSE(s.isOpen());
  EXPECT_FALSE(s.open({"/no/such/scene.json", nullptr}));
}

// ---- options ------------------------------------------------------------------------------------

TEST(PlayArgs, GoodAndBadCommandLines) {
  struct Case {
    // The options alone, without the program name in front.
    std::vector<const char*> argv;
    bool ok;
    // A piece of text the error must contain. It is looked at only when `ok` is false.
    const char* errorPart;
  };
  const Case cases[] = {
      {{}, true, ""},
      {{"--scene", "a.json", "--save", "s.db", "--frames", "120", "--screenshot", "x.png", "--size", "390x844"},
       true,
       ""},
      {{"--fresh", "--mute", "--autopilot", "--input", "clicks.txt"}, true, ""},
      {{"--input"}, false, "--input needs"},
      {{"--save", "s.db", "--fresh"}, false, "exclude"},
      {{"--frames", "ten"}, false, "--frames"},
      {{"--frames", "0"}, false, "--frames"},
      {{"--screenshot", "x.png"}, false, "--frames"},
      {{"--size", "390"}, false, "--size"},
      {{"--pixel-ratio", "9"}, false, "--pixel-ratio"},
      {{"--scene"}, false, "--scene needs"},
      {{"--fullscreen"}, false, "unknown option '--fullscreen'"},
  };
  for (const Case& c : cases) {
    PlayArgs a;
    std::string error;
    std::vector<char*> argv;
    // The parser takes `char**`, as `main` receives it, while the cases hold string literals. The
    // cast is valid only as long as the parser does not write to the strings.
    for (const char* s : c.argv) argv.push_back(const_cast<char*>(s));
    // For the empty case `argv.data()` may be null, so the parser has to go by the count and read
    // nothing when it is 0.
    bool ok = parsePlayArgs(int(argv.size()), argv.data(), a, error);
    EXPECT_EQ(ok, c.ok) << (c.argv.empty() ? "(none)" : c.argv[0]) << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
  }
  PlayArgs a;
  std::string error;
  const char* argv[] = {"--size", "390x844", "--frames", "5", "--screenshot", "x.png", "--pixel-ratio", "2.5"};
  ASSERT_TRUE(parsePlayArgs(8, const_cast<char**>(argv), a, error));
  EXPECT_FLOAT_EQ(a.pixelRatio, 2.5f);
  EXPECT_EQ(a.width, 390);
  EXPECT_EQ(a.height, 844);
  EXPECT_EQ(a.frames, 5);
}

TEST(PointerScript, ReadsTimedMouseEventsAndSaysWhereAScriptIsWrong) {
  fs::path file = fs::path(TT_BINARY_DIR) / "pointer_script_test.txt";
  auto read = [&](const std::string& text, int frames, std::vector<PointerEvent>& out, std::string& error) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Each call overwrites the previous script.
    std::ofstream(file) << text;
    return readPointerScript(file.string(), frames, out, error);
  };
  std::vector<PointerEvent> events;
  std::string error;
  ASSERT_TRUE(
      read("# frame event x y\n\n0 down 10 20.5\n3 move 40 20 # steer\n3 up 40 20\n9 move 1 1\n", 10, events, error))
      << error;
  // The comment line, the blank line and the trailing "# steer" make no events.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, PointerEvent::Down);
  EXPECT_FLOAT_EQ(events[0].y, 20.5f);
  // Two events share frame 3. Equal frames are allowed and keep the order of the file, so the move
  // comes before the release.
  EXPECT_EQ(events[1].frame, 3);
  EXPECT_EQ(events[2].kind, PointerEvent::Up);

  struct Case {
    const char* text;
    const char* says;  // after "FILE:LINE: "
  };
  const Case bad[] = {
      {"x down 1 2\n", "2: expected a frame number"},
      {"-1 down 1 2\n", "2: expected a frame number"},
      {"4 press 1 2\n", "2: unknown event 'press'"},
      {"4 down 1\n", "2: expected X and Y"},
      {"4 down 1 2 3\n", "2: unexpected '3'"},
      {"0 move 1 2\n", "2: frame 0 comes before frame 1"},
      {"1 up 1 2\n", "2: 'up' while the button is not down"},
      {"1 down 1 2\n1 down 1 2\n", "3: 'down' while the button is down"},
      {"12 move 1 2\n", "2: frame 12 never comes: the run stops after 10 frames"},
  };
  for (const Case& c : bad) {
    EXPECT_FALSE(read(std::string("1 move 5 5\n") + c.text, 10, events, error)) << c.text;
    EXPECT_NE(error.find(file.string() + ":" + c.says), std::string::npos) << error;
  }
  // A frame count of 0 means no limit, so the same line that failed with 10 frames is accepted.
  EXPECT_TRUE(read("12 move 1 2\n", 0, events, error)) << "a run without --frames has no last frame";
  EXPECT_FALSE(readPointerScript("/no/such/clicks.txt", 0, events, error));
  EXPECT_NE(error.find("/no/such/clicks.txt: cannot open"), std::string::npos) << error;
}

TEST(SaveAside, MovesTheSaveWithItsLogReplacesTheOldCopyAndNeverMovesFromUnderAnotherGame) {
  fs::path dir = fs::path(TT_BINARY_DIR) / "save_aside_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The old copy sits beside the save with ".previous" added, and its log follows the same pattern
  // as the save's, "-wal" at the end.
  const std::string save = (dir / "progress.db").string(), aside = save + ".previous";
  auto put = [](const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
  auto get = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string error;
  EXPECT_TRUE(moveSaveAside(save, error)) << "nothing saved yet: nothing to move";

  put(save, "town 1");
  // SQLite keeps its write-ahead log under the database's name plus "-wal". It can hold changes
  // not yet in the main file, so the two must move together.
  put(save + "-wal", "log 1");
  ASSERT_TRUE(moveSaveAside(save, error)) << error;
  EXPECT_FALSE(fs::exists(save));
  EXPECT_FALSE(fs::exists(save + "-wal"));
  EXPECT_EQ(get(aside), "town 1");
  EXPECT_EQ(get(aside + "-wal"), "log 1");

  put(save, "town 2");  // closed cleanly: no log of its own
  ASSERT_TRUE(moveSaveAside(save, error)) << error;
  EXPECT_EQ(get(aside), "town 2");
  EXPECT_FALSE(fs::exists(aside + "-wal")) << "town 1's log would be read into town 2's copy";

  put(aside + "-wal", "stale");
  {
    put(save, "town 3");
    // Held until the end of this scope, so the lock covers the attempted move. The files are
    // compared after it is released.
    SaveLock otherGame(save);  // another game has this save open
    EXPECT_FALSE(moveSaveAside(save, error));
    EXPECT_NE(error.find("already open in another game"), std::string::npos) << error;
  }
  EXPECT_EQ(get(save), "town 3") << "nothing moved";
  EXPECT_EQ(get(aside), "town 2");
  // The old copy's log survives too, so a refused move must be turned down before any clearing of
  // old files.
  EXPECT_EQ(get(aside + "-wal"), "stale");
  fs::remove_all(dir);
}

// ---- the window ---------------------------------------------------------------------------------

TEST(PlayWindow, ScreenshotAfter120FramesIsNotBlank) {
  if (!tt::test::haveXvfb()) {
    // On CI a missing display tool fails the test, since a skip there would hide that the window
    // is never tested. Elsewhere it only skips.
    if (tt::test::onCi())
      FAIL() << "xvfb-run or xauth is missing, and CI needs the window test (tools/deps.sh installs xvfb and xauth)";
    GTEST_SKIP() << "xvfb-run or xauth is missing: no display to test the window on (tools/deps.sh installs them)";
  }
  std::string town = TT_SOURCE_DIR "/scenes/town.json";
  std::string scene = fs::exists(town) ? town : kDemo;
  fs::path png = fs::path(TT_BINARY_DIR) / "play_smoke.png";
  // A picture from an earlier run would otherwise pass the checks even if this run wrote none.
  fs::remove(png);
  // The single quotes keep paths with spaces whole, and `-a` lets `xvfb-run` find a free display
  // number, so parallel runs do not collide.
  std::string cmd = "xvfb-run -a -s '-screen 0 1280x1024x24' '" TT_BINARY_DIR "/tickettown' play --fresh --scene '" +
                    scene + "' --frames 120 --screenshot '" + png.string() + "' --size 640x480 >'" +
                    (fs::path(TT_BINARY_DIR) / "play_smoke.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "see play_smoke.log in the build folder";
  int w = 0, h = 0, n = 0;
  // The last argument asks for three channels whatever the file holds, which is why the loop can
  // step by 3. `n` receives the file's own channel count and is not used.
  unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr) << "no readable PNG at " << png;
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // Not blank: many different colours, and no single colour covering most of the picture.
  std::vector<int> counts(4096, 0);
  // Keeps the top 4 bits of each channel, giving 16 × 16 × 16 = 4096 bins. The colour (200, 100,
  // 50) becomes 12, 6, 3 and lands in bin 12 × 256 + 6 × 16 + 3 = 3171. Nearly equal shades share
  // a bin, so slight shading does not count as many colours.
  for (int i = 0; i < w * h; ++i)
    ++counts[size_t((px[i * 3] >> 4) << 8 | (px[i * 3 + 1] >> 4) << 4 | (px[i * 3 + 2] >> 4))];
  stbi_image_free(px);
  int distinct = 0, biggest = 0;
  // Adds 1 for each bin in use and keeps the size of the fullest one.
  for (int c : counts) distinct += c > 0, biggest = std::max(biggest, c);
  EXPECT_GT(distinct, 50);
  // For 640x480 this is 245760 of 307200 pixels, or 80 percent.
  EXPECT_LT(biggest, w * h * 8 / 10);
}
