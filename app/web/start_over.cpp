// "Start over" from the page's settings: the town is saved one last time and closed, and its save
// moves aside (kept until the next start over); the page then reloads into a fresh town.
#include <emscripten.h>

#include <cstdio>

#include "app/web/web_app.h"
#include "host/store.h"

// 1: done, reload the page. 0: the save could not be moved; the game goes on as it was.
extern "C" EMSCRIPTEN_KEEPALIVE int tt_start_over() {
  tt::app::WebApp* app = tt::app::webApp();
  if (!app || !app->session.isOpen()) return 0;
  tt::app::saveNow(*app);
  app->closed = true;  // from here on nothing writes the old save again
  if (tt::setBrowserSaveAside(tt::app::kWebSavePrefix)) return 1;
  app->closed = false;
  std::fprintf(stderr, "Ticket Town could not set the save aside; nothing was changed\n");
  return 0;
}
