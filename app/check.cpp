// `tickettown check` and `tickettown schema`.
#include <cstdio>

#include "app/commands.h"
#include "scene/loader.h"

namespace tt::app {

// runPlay prints this straight after its own error line, so the text has to end with a newline.
const char* usage() {
  return "usage:\n"
         "  tickettown sim [--scene FILE] [--seconds N] [--autopilot] [--seed N] [--save FILE | --fresh]\n"
         "                 [--trace FILE] [--report FILE.svg] [--json]\n"
         "  tickettown sweep [--scene FILE] [--seeds 1-8] [--price-scale 0.5,1,2] [--seconds N] [--jobs N]\n"
         "                   [--csv FILE] [--json FILE] [--svg FILE]\n"
         "  tickettown check FILE...\n"
         "  tickettown schema\n"
         "  tickettown play [--scene FILE] [--save FILE] [--fresh] [--frames N --screenshot FILE.png]\n"
         "                  [--size WxH] [--pixel-ratio R] [--mute] [--autopilot] [--input FILE]\n";
}

const char* defaultScenePath() {
#ifdef TT_SOURCE_DIR
  // The path is joined by literal concatenation, so TT_SOURCE_DIR has to be defined as a quoted
  // string; without it the path depends on the working directory.
  return TT_SOURCE_DIR "/scenes/town.json";
#else
  return "scenes/town.json";
#endif
}

// argv holds only the file names, hence the loop from 0. A bad file does not stop the loop, so one
// run reports on every file named.
int runCheck(int argc, char** argv) {
  if (argc < 1) {
    std::fprintf(stderr, "tickettown check: name one or more scene files\n");
    return 2;
  }
  int bad = 0;
  for (int i = 0; i < argc; ++i) {
    SceneLoadResult r = checkSceneFile(argv[i]);
    if (r.ok()) {
      std::printf("%s: ok (%zu objects, %zu template objects)\n", argv[i], r.objects, r.templates);
    } else {
      ++bad;
      for (const auto& e : r.errors) std::fprintf(stderr, "%s\n", e.text().c_str());
      std::fprintf(stderr, "%s: %zu error%s\n", argv[i], r.errors.size(), r.errors.size() == 1 ? "" : "s");
    }
  }
  // The count is folded to 1 because POSIX keeps only the low eight bits of an exit status: 256
  // bad files would read as success.
  return bad ? 1 : 0;
}

int runSchema() {
  std::printf("%s\n", sceneSchema().c_str());
  return 0;
}

}  // namespace tt::app
