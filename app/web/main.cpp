// The browser build's entry point: opens the town with the save in localStorage, makes the WebGL 2
// context and hands the frame loop to the page's animation frames.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cctype>
#include <cstdio>
#include <exception>

#include "app/web/web_app.h"
#include "host/store.h"

namespace tt::app {
namespace {

WebApp* theApp = nullptr;

bool makeContext(WebApp& app) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  // Multisampling only where pixels are big enough to show jagged edges: on a phone's dense screen
  // it costs fill rate (four times the frame time in a software renderer) for no visible gain.
  attrs.antialias = emscripten_get_device_pixel_ratio() < 2 ? EM_TRUE : EM_FALSE;
  attrs.preserveDrawingBuffer = EM_FALSE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &attrs);
  if (ctx <= 0) {
    showError(app, "Ticket Town needs WebGL 2, which this browser does not offer.");
    return false;
  }
  emscripten_webgl_make_context_current(ctx);
  return true;
}

void frame(void* user) {
  WebApp& app = *static_cast<WebApp*>(user);
  double now = emscripten_get_now();
  double interval = app.lastFrameMs > 0 ? now - app.lastFrameMs : 0;
  app.lastFrameMs = now;
  if (app.hidden || app.closed || !app.error.empty()) return;
  try {
    fitCanvas(app);
    app.session.setJoystick(app.stick.direction());
    app.session.advance(interval / 1000.0);
    app.shown.update(app.session.world());
    for (const std::string& clip : app.shown.sounds()) app.sound.cue(clip);
    if (app.shown.vibrateMs() > 0 && vibrate(app.shown.vibrateMs())) ++app.vibrations;
    app.sound.update(app.session.world());
    if (app.renderer && !app.contextLost)
      app.renderer->draw(app.session.world(), app.widthPx, app.heightPx, app.pixelRatio, &app.stick, &app.shown);
  } catch (const std::exception& e) {
    // No flush here: the save keeps the last whole frame rather than half of this one.
    showError(app, std::string("Ticket Town stopped: ") + e.what() + "\nReload the page to go on.");
    return;
  }
  ++app.frames;
  app.running = true;
  if (interval > 0) app.stats.add(interval, emscripten_get_now() - now);
}

}  // namespace

WebApp* webApp() { return theApp; }

void showError(WebApp& app, const std::string& text) {
  app.error = text;
  std::fprintf(stderr, "%s\n", text.c_str());
  MAIN_THREAD_EM_ASM({ Module.showError(UTF8ToString($0)); }, text.c_str());
}

void showNote(const std::string& text) {
  std::fprintf(stderr, "warning: %s\n", text.c_str());
  MAIN_THREAD_EM_ASM({ Module.showNote(UTF8ToString($0)); }, text.c_str());
}

bool startRenderer(WebApp& app) {
  app.renderer = std::make_unique<Renderer>();
  if (app.renderer->init(kWebFontPath)) return true;
  showError(app, "Ticket Town could not set up its graphics: " + app.renderer->error());
  app.renderer.reset();
  return false;
}

void saveNow(WebApp& app) {
  if (app.closed) return;  // the save was set aside to start over: never written again
  if (app.session.isOpen() && !app.session.flush())
    std::fprintf(stderr, "Ticket Town could not save: %s\n", app.session.storeError().c_str());
}

}  // namespace tt::app

int main() {
  using namespace tt::app;
  theApp = new WebApp();  // lives as long as the page
  WebApp& app = *theApp;
  if (!makeContext(app)) return 1;
  fitCanvas(app);
  try {
    SessionOptions options;
    options.scenePath = kWebScenePath;
    std::string warning;
    options.storeBackend = tt::openBrowserStore(kWebSavePrefix, &warning);
    if (!warning.empty()) {  // playable, but the player should know
      warning[0] = char(std::toupper(static_cast<unsigned char>(warning[0])));
      showNote(warning + ".");
    }
    options.platform = tt::Platform::WebGL;
    if (!app.session.open(std::move(options))) {
      std::string text = "Ticket Town could not load its town:";
      for (const auto& e : app.session.errors()) text += "\n" + e;
      showError(app, text);
      return 1;
    }
  } catch (const std::exception& e) {
    showError(app, std::string("Ticket Town could not start: ") + e.what());
    return 1;
  }
  if (!startRenderer(app)) return 1;
  app.sound.open();  // no audio device: the game runs silent
  installPageEvents(app);
  emscripten_set_main_loop_arg(frame, &app, 0, EM_TRUE);
  return 0;
}
