// What the page tells the game: canvas size, touches, mouse, keys, focus, visibility and the WebGL
// context coming and going.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/web/web_app.h"

namespace tt::app {
namespace {

constexpr const char* kCanvas = "#canvas";

WebApp& appOf(void* user) { return *static_cast<WebApp*>(user); }

// Event coordinates are CSS pixels; the stick works in framebuffer pixels.
float toPx(WebApp& app, long css) { return float(css) * app.pixelRatio; }

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  WebApp& app = appOf(user);
  bool ending = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
  auto idOf = [](const EmscriptenTouchPoint& t) { return int(t.identifier) + 1; };  // 0 is the mouse
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    int id = idOf(t);
    if (!t.isChanged) continue;
    float x = toPx(app, t.targetX), y = toPx(app, t.targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        app.stick.pointerDown(id, x, y);
        app.shown.touched();  // skips a reveal; the same touch steers
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE: app.stick.pointerMove(id, x, y); break;
      default: app.stick.pointerUp(id); break;  // end and cancel
    }
  }
  // Every finger still down is listed: a stick finger missing from the list was lifted where this
  // page did not hear it, so the stick lets go rather than steer on for ever.
  bool ownerListed = false;
  for (int i = 0; i < e->numTouches; ++i) ownerListed = ownerListed || idOf(e->touches[i]) == app.stick.pointer();
  if (!ending && !ownerListed && app.stick.pointer() > 0) app.stick.pointerUp(app.stick.pointer());
  // A cancel cannot be prevented (the browser complains if asked); the rest must be, or the page
  // would scroll, zoom and send emulated mouse events.
  return type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? EM_FALSE : EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  WebApp& app = appOf(user);
  float x = toPx(app, e->targetX), y = toPx(app, e->targetY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (e->button == 0) {
        app.stick.pointerDown(0, x, y);
        app.shown.touched();
      }
      break;
    case EMSCRIPTEN_EVENT_MOUSEMOVE: app.stick.pointerMove(0, x, y); break;
    default:
      if (e->button == 0) app.stick.pointerUp(0);
      break;
  }
  return EM_TRUE;
}

// WASD and the arrow keys, by physical key so other keyboard layouts steer the same way.
bool* keyFor(HeldKeys& keys, const char* code) {
  if (!std::strcmp(code, "KeyW") || !std::strcmp(code, "ArrowUp")) return &keys.up;
  if (!std::strcmp(code, "KeyS") || !std::strcmp(code, "ArrowDown")) return &keys.down;
  if (!std::strcmp(code, "KeyA") || !std::strcmp(code, "ArrowLeft")) return &keys.left;
  if (!std::strcmp(code, "KeyD") || !std::strcmp(code, "ArrowRight")) return &keys.right;
  return nullptr;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  WebApp& app = appOf(user);
  bool* key = keyFor(app.keys, e->code);
  if (!key) return EM_FALSE;  // leave the browser's own keys alone
  *key = type == EMSCRIPTEN_EVENT_KEYDOWN;
  app.stick.setKeys(app.keys.up, app.keys.down, app.keys.left, app.keys.right);
  return EM_TRUE;
}

void releaseInput(WebApp& app) {
  app.keys = {};
  app.stick.setKeys(false, false, false, false);
  app.stick.cancel();
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* user) {
  WebApp& app = appOf(user);
  releaseInput(app);  // a key or thumb lifted elsewhere would otherwise keep the player running
  saveNow(app);
  return EM_FALSE;
}

// Hidden (tab switched, phone locked, app swiped away): pause and save, as this may be the last
// chance. Back again: carry on without catching up the time spent away.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  WebApp& app = appOf(user);
  app.hidden = e->hidden;
  if (app.hidden) {
    releaseInput(app);
    saveNow(app);
  }
  app.lastFrameMs = 0;
  return EM_FALSE;
}

const char* onBeforeUnload(int, const void*, void* user) {
  saveNow(appOf(user));
  return nullptr;  // no "leave this page?" prompt
}

EM_BOOL onContextLost(int, const void*, void* user) {
  appOf(user).contextLost = true;
  return EM_TRUE;  // lets the browser restore it
}

// A fresh context has none of the old objects: build the renderer anew. (Dropping the old one
// deletes names of the lost context, which the browser answers with harmless console warnings.)
EM_BOOL onContextRestored(int, const void*, void* user) {
  WebApp& app = appOf(user);
  app.contextLost = !startRenderer(app);
  return EM_TRUE;
}

}  // namespace

void fitCanvas(WebApp& app) {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  double ratio = emscripten_get_device_pixel_ratio();
  if (!(ratio > 0)) ratio = 1;
  int w = std::max(1, int(std::lround(cssW * ratio)));
  int h = std::max(1, int(std::lround(cssH * ratio)));
  app.pixelRatio = float(ratio);
  app.stick.setPixelRatio(app.pixelRatio);
  if (w == app.widthPx && h == app.heightPx) return;
  app.widthPx = w;
  app.heightPx = h;
  emscripten_set_canvas_element_size(kCanvas, w, h);
}

void installPageEvents(WebApp& app) {
  void* u = &app;
  emscripten_set_touchstart_callback(kCanvas, u, EM_FALSE, onTouch);
  emscripten_set_touchmove_callback(kCanvas, u, EM_FALSE, onTouch);
  emscripten_set_touchend_callback(kCanvas, u, EM_FALSE, onTouch);
  emscripten_set_touchcancel_callback(kCanvas, u, EM_FALSE, onTouch);
  emscripten_set_mousedown_callback(kCanvas, u, EM_FALSE, onMouse);
  emscripten_set_mousemove_callback(kCanvas, u, EM_FALSE, onMouse);
  // Released anywhere, also outside the page.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_FALSE, onMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_FALSE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_FALSE, onKey);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_FALSE, onBlur);
  emscripten_set_visibilitychange_callback(u, EM_FALSE, onVisibility);
  emscripten_set_beforeunload_callback(u, onBeforeUnload);
  emscripten_set_webglcontextlost_callback(kCanvas, u, EM_FALSE, onContextLost);
  emscripten_set_webglcontextrestored_callback(kCanvas, u, EM_FALSE, onContextRestored);
}

}  // namespace tt::app

// The page's sound button (web/page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tt_set_muted(int muted) {
  if (tt::app::WebApp* app = tt::app::webApp()) app->sound.setMuted(muted != 0);
}
