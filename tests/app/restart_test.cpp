// Restart: ten minutes of play saved to a file, then new runs of the program on the same file find
// the progress exactly as left, and what was bought is there from the first frame.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/sim_run.h"
#include "busline/bus_stop.h"
#include "buypoints/buypoint.h"
#include "buypoints/staged_buypoint.h"
#include "host/object.h"
#include "host/store.h"
#include "tests/app/run_program.h"

using namespace tt;
using namespace tt::app;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kTown = TT_SOURCE_DIR "/scenes/town.json";

json runJson(const std::string& args, int& rc) {
  tt::test::Ran r = tt::test::runProgram(args);
  rc = r.rc;
  return json::parse(r.out, nullptr, false);
}

// Single-object buy points: bought ones have shown what they sell and gone; the others show what
// they still cost.
template <class T>
void expectRestored(World& w, const Store& s, int& checked) {
  forEachObject(w, [&](GameObject& o) {
    T* b = o.getComponent<T>();
    if (!b) return;
    ++checked;
    std::string name = w.pathOf(o);
    if (s.hasKey(numberKey(b->sr_number, "Unlocked"))) {
      GameObject* sold = b->objecttounlock.get();
      ASSERT_NE(sold, nullptr) << name;
      EXPECT_TRUE(sold->activeInHierarchy()) << name << " sold " << w.pathOf(*sold) << ", not shown";
    } else {
      EXPECT_EQ(b->purchaseAmount, s.getInt(numberKey(b->sr_number, "PurchaseAmount"), b->purchaseAmount)) << name;
    }
  });
}

}  // namespace

TEST(Restart, ProgressSurvivesANewProcessExactlyAndIsActiveFromTheFirstFrame) {
  fs::path dir = fs::temp_directory_path() / ("tt_restart_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string save = (dir / "progress.db").string();

  int rc = -1;
  json first = runJson("sim --seconds 600 --autopilot --seed 1 --json --save " + save, rc);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(first.is_object());
  ASSERT_FALSE(first["purchases"].empty()) << "ten minutes buy something";
  const json& left = first["store"];
  ASSERT_TRUE(left.contains("totaldollar"));

  // The file holds what the first run left, key for key.
  {
    auto backend = makeSqliteBackend(save);
    json stored = json::object();
    for (const auto& entry : backend->load()) std::visit([&](const auto& x) { stored[entry.first] = x; }, entry.second);
    EXPECT_EQ(stored, left);
  }

  // A second process, one frame long without anyone at the controls, reads it all back unchanged.
  json second = runJson("sim --seconds 0.0167 --json --save " + save, rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(second["store"], left);
  EXPECT_EQ(second["wallet"], left["totaldollar"]);
  EXPECT_EQ(second["notBought"], first["notBought"]);

  // And what was bought is in place after the first frame.
  SimRun run({kTown, 1, false, save});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  run.frame();
  World& w = run.world();
  const Store& s = run.store();
  EXPECT_EQ(run.wallet(), left["totaldollar"].get<int>());
  int checked = 0;
  expectRestored<Simple_Buypoints>(w, s, checked);
  expectRestored<Simple_Buypoints2>(w, s, checked);
  expectRestored<Simple_Buypoints3>(w, s, checked);
  expectRestored<Newworld_buypoint>(w, s, checked);
  expectRestored<Disscusion_buypoints>(w, s, checked);
  EXPECT_GT(checked, 5);
  // Stage counters: the staged buy point shows the object of its stage; each stop's bus opens
  // the seats of its stage.
  forEachObject(w, [&](GameObject& o) {
    if (auto* b = o.getComponent<Buypoints>()) {
      int stage = s.getInt(prefixKey("Currentobject", b->unlockobject), 0);
      ASSERT_LT(size_t(stage), b->objecttounlock.size());
      GameObject* shown = b->objecttounlock[size_t(stage)].get();
      if (o.activeInHierarchy() || stage == Buypoints::kFinalStage) {
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->activeInHierarchy()) << "stage " << stage << " of " << w.pathOf(o);
      }
    }
    if (auto* stop = o.getComponent<BusStops>()) {
      EXPECT_EQ(stop->stage(), s.getInt(prefixKey("Currentobject", stop->unlockobject), 0));
    }
  });
  EXPECT_EQ(json(run.unsold()), first["notBought"]);
  fs::remove_all(dir);
}
