// libFuzzer target: no input may crash the scene loader or leave a half-built scene.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/world.h"
#include "scene/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tt::World world;
  std::string text(reinterpret_cast<const char*>(data), size);
  tt::SceneLoadResult r = tt::loadScene(world, text, "fuzz.json");
  if (!r.ok() && (!world.roots().empty() || !world.templateRoots().empty())) std::abort();
  if (r.ok()) {
    for (int i = 0; i < 3; ++i) world.step(1.0 / 60);  // a loaded scene must also run
  }
  return 0;
}
