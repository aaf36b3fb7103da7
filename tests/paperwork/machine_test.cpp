#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paperwork/machine.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

// A machine with `children` children (five frame parts, the rest stock), a holder at y = 2 and an
// output point under a moved and turned parent, so local and world poses differ.
struct MachineScene {
  TestWorld t;
  GameObject* machineObj;
  GameObject* holder;
  GameObject* out;
  Machine* machine;

  explicit MachineScene(int children, bool outputHidden = false) {
    machineObj = &t.object("Machine");
    for (int i = 0; i < children; ++i) t.object("part" + std::to_string(i), machineObj);
    holder = &t.object("Holder", nullptr, {0, 2, 0});
    GameObject& tray = t.object("Tray", nullptr, {10, 0.5f, 4});
    tray.setLocalRotation(Quat::yaw(90));
    out = &t.object("Out", &tray, {1, 1, 0});
    out->setActive(!outputHidden);
    GameObject& product = t.templ("Product");
    t.add<Paper>(product);  // template left in first_state: the machine marks its products
    machine = &t.add<Machine>(*machineObj);
    machine->machineholder = holder;
    machine->finalcouries = &product;
    machine->finalcouriesposition = out;
    machine->paperY = 0.5f;  // reset to 0.1 before the first frame
  }
  int products() const { return out->childCount(); }
};

TEST(Machine, FiveChildrenAreNoStockUntilASixthArrives) {
  MachineScene s(5);
  s.t.advance(12);
  EXPECT_EQ(s.products(), 0);
  EXPECT_EQ(s.machineObj->childCount(), 5);
  EXPECT_FLOAT_EQ(s.holder->position().y, 2.0f);

  // Ready all along: new stock is turned at the next physics step.
  s.t.object("late stock", s.machineObj);
  double added = s.t.time();
  ASSERT_TRUE(s.t.advanceUntil([&] { return s.products() == 1; }, 0.1));
  EXPECT_LE(s.t.time() - added, 0.05);
  EXPECT_EQ(s.machineObj->childCount(), 5);
}

TEST(Machine, TurnsThreeUnitsOfStockAtFiveSevenAndNineSeconds) {
  MachineScene s(8, /*outputHidden=*/true);
  s.t.frame();
  EXPECT_TRUE(s.out->activeSelf()) << "the output point is shown at start";
  EXPECT_FLOAT_EQ(s.machine->paperY, 0.1f);

  std::vector<double> madeAt;
  std::vector<std::string> consumed;
  std::vector<std::string> before;
  for (int i = 0; i < 8; ++i) before.push_back(s.machineObj->child(i)->name);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(s.t.advanceUntil([&] { return s.products() == n; }, 6));
    madeAt.push_back(s.t.time());
    consumed.push_back(before[s.machineObj->childCount()]);
  }
  EXPECT_GE(madeAt[0], 5.0);
  EXPECT_LE(madeAt[0], 5.05);
  EXPECT_NEAR(madeAt[1] - madeAt[0], 2.0, 0.05);
  EXPECT_NEAR(madeAt[2] - madeAt[1], 2.0, 0.05);
  EXPECT_EQ(consumed, (std::vector<std::string>{"part7", "part6", "part5"}));

  s.t.advance(10);
  EXPECT_EQ(s.products(), 3);
  EXPECT_EQ(s.machineObj->childCount(), 5);
  EXPECT_EQ(s.machineObj->child(4)->name, "part4");
  EXPECT_NEAR(s.holder->position().y, 2.0f - 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(s.holder->position().x, 0.0f);

  Vec3 outAt = s.out->position();
  for (int i = 0; i < 3; ++i) {
    GameObject* p = s.out->child(i);
    EXPECT_LT(distance(p->position(), outAt), 1e-4f);
    EXPECT_LT(angleBetween(p->rotation(), Quat::identity()), 0.01f);
    ASSERT_NE(p->getComponent<Paper>(), nullptr);
    EXPECT_EQ(p->getComponent<Paper>()->pt, Paper::third_state);
  }
}

}  // namespace
}  // namespace tt
