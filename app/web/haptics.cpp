// Vibration on the phone: navigator.vibrate where the browser has it, unless the player turned
// haptics off (the settings panel writes "0" under this key; absent means on).
#include <emscripten.h>

#include "app/web/web_app.h"

namespace tt::app {

namespace {

// JavaScript inside: the C++ layout would break it.
// clang-format off
EM_JS(int, pageVibrate, (int ms), {
  try {
    if (localStorage.getItem("tickettown.haptics") === "0") return 0;
  } catch (e) { /* no storage: haptics stay on */ }
  if (!navigator.vibrate) return 0;
  navigator.vibrate(ms);
  return 1;
});
// clang-format on

}  // namespace

bool vibrate(int ms) { return pageVibrate(ms) != 0; }

}  // namespace tt::app
