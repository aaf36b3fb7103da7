// The game in a browser page: one session, its renderer, the thumb stick and the sound, driven by
// the page's animation frames.
#pragma once
#include <memory>
#include <string>

#include "app/render/presentation.h"
#include "app/render/renderer.h"
#include "app/render/sound.h"
#include "app/render/thumb_stick.h"
#include "app/session.h"
#include "app/web/frame_stats.h"

namespace tt::app {

// Where the build packs the data files in the page's virtual file system.
inline constexpr const char* kWebScenePath = "/data/town.json";
inline constexpr const char* kWebFontPath = "/data/font.ttf";
// The save's localStorage slot is named after this, apart from other pages on the same origin.
inline constexpr const char* kWebSavePrefix = "tickettown";

struct HeldKeys {
  bool up = false, down = false, left = false, right = false;
};

struct WebApp {
  GameSession session;
  std::unique_ptr<Renderer> renderer;
  ThumbStick stick;
  SoundPlayer sound;
  Presentation shown;  // guide, money stack, reveal, and this frame's sounds and vibration
  HeldKeys keys;
  int vibrations = 0;  // asked of the browser so far (the probe reads it)

  int widthPx = 0, heightPx = 0;  // canvas backing store
  float pixelRatio = 1;           // framebuffer pixels per CSS pixel
  bool hidden = false;            // page hidden: no steps (and the save is flushed)
  bool contextLost = false;       // WebGL context lost: no drawing until it is restored
  bool running = false;           // a frame has been stepped and drawn
  bool closed = false;            // the town was closed to start over: no more steps or saves
  std::string error;              // why the game could not start (shown on the page)
  uint64_t frames = 0;
  double lastFrameMs = 0;
  FrameStats stats;
};

// The page's one game, for the html5 callbacks and the probe (null until main() made it).
WebApp* webApp();

// Sizes the canvas to its CSS size times the device pixel ratio (portrait or landscape).
void fitCanvas(WebApp& app);
// Touch, mouse, keyboard, focus, visibility and WebGL context events.
void installPageEvents(WebApp& app);
// Shows why the game stopped, on the page and in the console; the frame loop then idles.
void showError(WebApp& app, const std::string& text);
// A passing notice on the page (e.g. that progress cannot be kept); the game goes on.
void showNote(const std::string& text);
// (Re)creates the renderer in the current WebGL context (at start and after a lost context).
bool startRenderer(WebApp& app);
// A short vibration, where the browser has one and the player has not turned haptics off.
// True when the browser was asked.
bool vibrate(int ms);
// Writes the save now; a failure goes to the console, the game goes on.
void saveNow(WebApp& app);

}  // namespace tt::app
