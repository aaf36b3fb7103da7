// What the page's window.ticketTown probe reads (see web/page.js): a JSON snapshot of the game for
// tests, the frame times, and the test-only wallet hook.
#include <emscripten.h>

#include <cstdio>
#include <string>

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
  j += ",\"stick\":{\"pressed\":" + std::string(app->stick.pressed() ? "true" : "false") +
       ",\"x\":" + number(d.x) + ",\"y\":" + number(d.y) + "}";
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

// Test-only (the page offers it only when opened with ?test): sets the wallet and saves at once.
EMSCRIPTEN_KEEPALIVE int tt_set_wallet(int amount) {
  tt::app::WebApp* app = tt::app::webApp();
  if (!app || !app->session.isOpen()) return 0;
  app->session.world().store().setInt(tt::kWalletKey, amount);
  return app->session.flush() ? 1 : 0;
}

}  // extern "C"
