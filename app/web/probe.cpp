// What the page's window.ticketTown probe reads (see web/page.js): a JSON snapshot of the game for
// tests, the frame times, and the wallet hook. All of it is test-only: a player's browser build
// leaves this file out, and only the browser test's build (TT_WEB_TEST_HOOKS=1 tools/web_build.sh)
// compiles it, with TT_TEST_HOOKS defined.
//
// To add a test-only probe: write it here as an `EMSCRIPTEN_KEEPALIVE` function inside the
// extern "C" block (the mark exports it; no list to edit), and call it from web/page.js between the
// "test hooks begin" and "test hooks end" lines. The player's build then fails if the
// probe's name shows up in its program. Code the player's build needs does not belong here.
#ifndef TT_TEST_HOOKS
#error \
    "app/web/probe.cpp holds test-only hooks: only the browser test's build compiles it (TT_WEB_TEST_HOOKS=1 tools/web_build.sh)"
#endif
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/next_step.h"
#include "app/render/front_sounds.h"
#include "app/render/save_notice.h"
#include "app/web/web_app.h"
#include "core/gamemanager.h"
#include "host/store.h"

namespace {

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (static_cast<unsigned char>(c) < 0x20) out += ' ';
    else out += c;
  }
  return out + "\"";
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

// The returned text lives until the next call (the page copies it at once).
const char* keep(std::string text) {
  static std::string buffer;
  buffer = std::move(text);
  return buffer.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tt_probe_json() {
  tt::app::WebApp* app = tt::app::webApp();
  if (!app) return keep("{\"running\":false}");
  const auto& s = app->session;
  tt::Vec3 p = s.playerPosition();
  tt::Vec2 d = app->stick.direction();
  std::string j = "{\"running\":" + std::string(app->running && app->error.empty() ? "true" : "false");
  j += ",\"hidden\":" + std::string(app->hidden ? "true" : "false");
  j += ",\"contextLost\":" + std::string(app->contextLost ? "true" : "false");
  j += ",\"muted\":" + std::string(app->sound.muted() ? "true" : "false");
  j += ",\"error\":" + jsonString(app->error);
  j += ",\"frames\":" + std::to_string(app->frames);
  j += ",\"steps\":" + std::to_string(s.steps());
  j += ",\"hasPlayer\":" + std::string(s.hasPlayer() ? "true" : "false");
  j += ",\"player\":{\"x\":" + number(p.x) + ",\"y\":" + number(p.y) + ",\"z\":" + number(p.z) + "}";
  j += ",\"wallet\":" + std::to_string(s.wallet());
  j += ",\"stick\":{\"pressed\":" + std::string(app->stick.pressed() ? "true" : "false") + ",\"x\":" + number(d.x) +
       ",\"y\":" + number(d.y) + "}";
  j += ",\"canvas\":{\"w\":" + std::to_string(app->widthPx) + ",\"h\":" + std::to_string(app->heightPx) +
       ",\"ratio\":" + number(app->pixelRatio) + "}";
  j += ",\"saveError\":" + jsonString(s.isOpen() ? s.storeError() : "");
  // What the canvas shows while saves fail (empty while they work).
  j += ",\"saveNotice\":" + jsonString(s.isOpen() ? tt::app::saveNoticeText(s.world().store()) : "");
  return keep(j + "}");
}

EMSCRIPTEN_KEEPALIVE const char* tt_frame_times_json() {
  tt::app::WebApp* app = tt::app::webApp();
  std::string interval = "[", work = "[";
  for (size_t i = 0; app && i < app->stats.count(); ++i) {
    if (i) interval += ',', work += ',';
    interval += number(app->stats.interval(i));
    work += number(app->stats.work(i));
  }
  return keep("{\"interval\":" + interval + "],\"work\":" + work + "]}");
}

// The guide as the player sees it: its target on the floor, whether the arrow (1) or the edge
// pointer (2) shows, the reveal, the money stack, the sounds and vibrations started so far, and
// the zones painted on the floor (what a player sees without the arrow).
EMSCRIPTEN_KEEPALIVE const char* tt_guide_json() {
  tt::app::WebApp* app = tt::app::webApp();
  if (!app || !app->session.isOpen()) return keep("{}");
  namespace sounds = tt::app::sounds;
  const auto& shown = app->shown;
  const auto& step = shown.guide().step();
  int pickups = app->sound.started(sounds::kPickupRun);
  for (int i = 0; i < sounds::kPickupSteps; ++i) pickups += app->sound.started(sounds::pickupStep(i));
  std::string j = "{\"visible\":" + std::string(shown.guide().visible() ? "true" : "false");
  j += ",\"kind\":" + std::to_string(int(step.kind));
  j += ",\"target\":{\"x\":" + number(step.spot.x) + ",\"z\":" + number(step.spot.z) + "}";
  j += ",\"mark\":" + std::to_string(app->renderer ? app->renderer->guideMark() : 0);
  j += ",\"purchases\":" + std::to_string(shown.guide().purchases());
  j += ",\"reveal\":{\"active\":" + std::string(shown.reveal().active() ? "true" : "false") +
       ",\"along\":" + number(shown.reveal().along()) + ",\"grow\":" + number(shown.reveal().grow()) + "}";
  j += ",\"bills\":" + std::to_string(shown.stack().bills());
  j += ",\"sounds\":{\"pickup\":" + std::to_string(pickups) +
       ",\"chime\":" + std::to_string(app->sound.started(sounds::kChime)) +
       ",\"tick\":" + std::to_string(app->sound.started(sounds::kTick)) +
       ",\"bus\":" + std::to_string(app->sound.started(sounds::kBusIn) + app->sound.started(sounds::kBusOut)) +
       ",\"receipt\":" + std::to_string(app->sound.started(sounds::kReceipt)) +
       ",\"board\":" + std::to_string(app->sound.started(sounds::kBoard)) + "}";
  j += ",\"vibrations\":" + std::to_string(app->vibrations);
  j += ",\"zones\":[";
  bool first = true;
  for (const tt::app::Place& z : tt::app::floorZones(app->session.world())) {
    j += std::string(first ? "" : ",") + "{\"kind\":" + std::to_string(int(z.kind)) + ",\"x\":" + number(z.spot.x) +
         ",\"z\":" + number(z.spot.z) + "}";
    first = false;
  }
  return keep(j + "]}");
}

// Test-only (the page offers it only when opened with ?test): sets the wallet and saves at once.
EMSCRIPTEN_KEEPALIVE int tt_set_wallet(int amount) {
  tt::app::WebApp* app = tt::app::webApp();
  if (!app || !app->session.isOpen()) return 0;
  app->session.world().store().setInt(tt::kWalletKey, amount);
  return app->session.flush() ? 1 : 0;
}

}  // extern "C"
