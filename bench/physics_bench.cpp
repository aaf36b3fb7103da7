// Trigger detection: one physics step with N moving colliders among static trigger volumes, at a
// fixed density (the town grows with N). A broad phase that scales costs about 10x from 1,000 to
// 10,000 movers; checking every pair would cost 100x.
#include <benchmark/benchmark.h>

#include <cmath>

#include "host/physics.h"
#include "host/services.h"
#include "host/world.h"

using namespace tt;

namespace {

struct Counter : ComponentT<Counter> {
  static constexpr const char* kTypeName = "Counter";
  long* reports = nullptr;
  void onTriggerEnter(GameObject&) override { ++*reports; }
  void onTriggerStay(GameObject&) override { ++*reports; }
  void onTriggerExit(GameObject&) override { ++*reports; }
};

void BM_TriggerStep(benchmark::State& state) {
  const int movers = int(state.range(0));
  const int volumes = movers / 2;
  // About one mover per 16 square units, as busy as a queue at the counter.
  const float side = std::sqrt(float(movers) * 16.0f);
  World world;
  Random rng(7);
  long reports = 0;
  {
    World::Batch batch(world);
    for (int i = 0; i < volumes; ++i) {
      GameObject& v = world.createObject("Volume");
      v.setLocalPosition({rng.range(0.0f, side), 0, rng.range(0.0f, side)});
      v.setLocalRotation(Quat::yaw(rng.range(0.0f, 90.0f)));
      auto& box = world.addComponent<BoxCollider>(v);
      box.setTrigger(true);
      box.setSize({2, 2, 2});
      world.addComponent<Counter>(v).reports = &reports;
    }
    for (int i = 0; i < movers; ++i) {
      GameObject& m = world.createObject("Mover");
      m.setLocalPosition({rng.range(0.0f, side), 0, rng.range(0.0f, side)});
      auto& body = world.addComponent<RigidBody>(m);
      body.velocity = {rng.range(-2.0f, 2.0f), 0, rng.range(-2.0f, 2.0f)};
      world.addComponent<SphereCollider>(m).setRadius(0.5f);
    }
  }
  std::vector<RigidBody*> bodies = world.findAllInScene<RigidBody>();
  world.step(World::kFixedStep);
  int steps = 0;
  for (auto _ : state) {
    world.step(World::kFixedStep);  // exactly one physics step
    if (++steps % 200 == 0)         // turn back now and then, so the density stays the same
      for (auto* b : bodies) b->velocity = b->velocity * -1.0f;
  }
  state.counters["movers"] = movers;
  state.counters["volumes"] = volumes;
  state.counters["pairs"] = double(world.physics().activePairCount());
  state.counters["us_per_mover"] = benchmark::Counter(double(movers) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(reports);
}
BENCHMARK(BM_TriggerStep)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace
