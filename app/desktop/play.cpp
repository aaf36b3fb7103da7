// tickettown play: the game in a desktop window (GLFW, OpenGL ES 3 through EGL, OpenAL).
//   mouse: press anywhere and drag to steer; WASD / arrow keys too; M mutes; Esc quits.
//   Extra options: --size WxH (window size), --pixel-ratio R (UI scale, for phone-like shots),
//   --mute, --autopilot (the game plays itself), --input FILE (scripted mouse events, for tests).
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/autopilot.h"
#include "app/commands.h"
#include "app/desktop/play_args.h"
#include "app/desktop/pointer_script.h"
#include "app/desktop/save_aside.h"
#include "app/open_save.h"
#include "app/render/presentation.h"
#include "app/render/renderer.h"
#include "app/render/settings_panel.h"
#include "app/render/sound.h"
#include "app/render/thumb_stick.h"
#include "app/session.h"
#include "host/store.h"

namespace tt::app {

namespace {

struct Window {
  GLFWwindow* handle = nullptr;
  GameSession* session = nullptr;
  ThumbStick* stick = nullptr;
  SoundPlayer* sound = nullptr;
  Presentation* shown = nullptr;
  SettingsPanel* settings = nullptr;
  float ratio = 1;
  std::string hapticsPath;  // where the vibration choice is kept (empty: --fresh, not kept)
  bool startOverAsked = false;
};

// The vibration choice, beside the save: "0" off, "1" on, no file on. The window cannot vibrate;
// the choice is kept so that it is the same one the next time.
bool readHaptics(const std::string& path) {
  std::ifstream in(path);
  std::string v;
  return !(in >> v) || v != "0";
}

void writeHaptics(const std::string& path, bool on) {
  if (path.empty()) return;
  std::ofstream out(path, std::ios::trunc);
  out << (on ? "1" : "0") << "\n";
  if (!out) std::fprintf(stderr, "tickettown play: cannot keep the vibration setting in %s\n", path.c_str());
}

void applySetting(Window& w, SettingsAction a) {
  switch (a) {
    case SettingsAction::ToggleSound: w.sound->toggleMute(); break;
    case SettingsAction::ToggleHaptics:
      w.settings->hapticsOn = !w.settings->hapticsOn;
      writeHaptics(w.hapticsPath, w.settings->hapticsOn);
      break;
    case SettingsAction::StartOver: w.startOverAsked = true; break;
    case SettingsAction::None: break;
  }
  w.settings->soundOn = !w.sound->muted();
}

Window* windowOf(GLFWwindow* w) { return static_cast<Window*>(glfwGetWindowUserPointer(w)); }

// Window units (what the cursor reports) to framebuffer pixels (what the stick and the panel use).
Vec2 toPixels(GLFWwindow* w, double x, double y) {
  int ww = 1, wh = 1, fw = 1, fh = 1;
  glfwGetWindowSize(w, &ww, &wh);
  glfwGetFramebufferSize(w, &fw, &fh);
  return {float(x) * float(fw) / float(std::max(ww, 1)), float(y) * float(fh) / float(std::max(wh, 1))};
}

Vec2 cursorPx(GLFWwindow* w) {
  double x = 0, y = 0;
  glfwGetCursorPos(w, &x, &y);
  return toPixels(w, x, y);
}

// What the left button and the cursor do, from the mouse or from an --input script alike.
void pointerPressed(Window& self, Vec2 p) {
  int fw = 1, fh = 1;
  glfwGetFramebufferSize(self.handle, &fw, &fh);
  SettingsAction a;
  if (self.settings && self.settings->press(p.x, p.y, fw, fh, self.ratio, a)) return applySetting(self, a);
  self.stick->pointerDown(0, p.x, p.y);
  self.shown->touched();  // skips a reveal; the same press steers
}

void pointerReleased(Window& self) { self.stick->pointerUp(0); }

void pointerMoved(Window& self, Vec2 p) { self.stick->pointerMove(0, p.x, p.y); }

// The script's events of this frame, as the mouse would give them: the cursor gets there first.
void playScript(Window& self, const std::vector<PointerEvent>& script, size_t& next, int frame) {
  for (; next < script.size() && script[next].frame == frame; ++next) {
    const PointerEvent& e = script[next];
    Vec2 p = toPixels(self.handle, e.x, e.y);
    pointerMoved(self, p);
    if (e.kind == PointerEvent::Down) pointerPressed(self, p);
    if (e.kind == PointerEvent::Up) pointerReleased(self);
  }
}

void installCallbacks(GLFWwindow* w) {
  glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (action == GLFW_PRESS) pointerPressed(*windowOf(win), cursorPx(win));
    else pointerReleased(*windowOf(win));
  });
  glfwSetCursorPosCallback(w, [](GLFWwindow* win, double, double) { pointerMoved(*windowOf(win), cursorPx(win)); });
  glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int, int action, int) {
    if (action != GLFW_PRESS) return;
    if (key == GLFW_KEY_M) windowOf(win)->sound->toggleMute();
    if (key == GLFW_KEY_ESCAPE) glfwSetWindowShouldClose(win, GLFW_TRUE);
  });
  glfwSetWindowFocusCallback(w, [](GLFWwindow* win, int focused) {
    if (focused) return;
    // Leaving the window: nothing the player did may be lost, and no key or drag stays stuck.
    Window* self = windowOf(win);
    self->stick->cancel();
    if (!self->session->flush())
      std::fprintf(stderr, "tickettown play: could not save: %s\n", self->session->storeError().c_str());
  });
}

void readKeys(GLFWwindow* w, ThumbStick& stick) {
  auto down = [&](int a, int b) { return glfwGetKey(w, a) == GLFW_PRESS || glfwGetKey(w, b) == GLFW_PRESS; };
  stick.setKeys(down(GLFW_KEY_W, GLFW_KEY_UP), down(GLFW_KEY_S, GLFW_KEY_DOWN), down(GLFW_KEY_A, GLFW_KEY_LEFT),
                down(GLFW_KEY_D, GLFW_KEY_RIGHT));
}

float pixelRatio(GLFWwindow* w) {
  float sx = 1, sy = 1;
  glfwGetWindowContentScale(w, &sx, &sy);
  return std::max(1.0f, sx);
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int runPlay(int argc, char** argv) {
  PlayArgs args;
  std::string error;
  if (!parsePlayArgs(argc, argv, args, error)) {
    std::fprintf(stderr, "tickettown play: %s\n%s", error.c_str(), usage());
    return 2;
  }
  std::vector<PointerEvent> script;
  if (!args.input.empty() && !readPointerScript(args.input, args.frames, script, error)) {
    std::fprintf(stderr, "tickettown play: %s\n", error.c_str());
    return 2;
  }

  const std::string scenePath = args.scene.empty() ? defaultScenePath() : args.scene;
  const std::string savePath = args.fresh ? "" : (args.savePath.empty() ? defaultSavePath() : args.savePath);
  GameSession session;
  std::unique_ptr<Autopilot> autopilot;
  // Opens the town with its save (at start, and again after a start over).
  auto openTown = [&]() -> bool {
    SessionOptions opts;
    opts.scenePath = scenePath;
    if (!savePath.empty()) {
      OpenedSave save = openSave(savePath);
      if (!save.backend) {
        std::fprintf(stderr, "tickettown play: %s\n", save.error.c_str());
        return false;
      }
      opts.storeBackend = std::move(save.backend);
      if (!save.warning.empty()) std::fprintf(stderr, "tickettown play: warning: %s\n", save.warning.c_str());
    }
    if (!session.open(std::move(opts))) {
      for (const auto& e : session.errors()) std::fprintf(stderr, "%s\n", e.c_str());
      std::fprintf(stderr, "tickettown play: the scene did not load\n");
      return false;
    }
    if (args.autopilot) {
      autopilot = std::make_unique<Autopilot>(session.world());
      session.beforeStep = [&] { autopilot->beforeFrame(); };
    }
    return true;
  };
  if (!openTown()) return 1;

  glfwSetErrorCallback([](int, const char* what) { std::fprintf(stderr, "glfw: %s\n", what); });
  if (!glfwInit()) {
    std::fprintf(stderr, "tickettown play: no window system (is DISPLAY set?); try `tickettown sim`\n");
    return 1;
  }
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_SAMPLES, 4);
  GLFWwindow* win = glfwCreateWindow(args.width, args.height, "Ticket Town", nullptr, nullptr);
  if (!win) {
    glfwTerminate();
    std::fprintf(stderr, "tickettown play: cannot open an OpenGL ES 3.0 window\n");
    return 1;
  }
  glfwMakeContextCurrent(win);
  // A benchmark or screenshot run goes as fast as it can; play is paced by the display.
  glfwSwapInterval(args.frames > 0 ? 0 : 1);

  int status = 0;
  {
    Renderer renderer;
    ThumbStick stick;
    SoundPlayer sound;
    Presentation shown;
    if (!renderer.init()) {
      std::fprintf(stderr, "tickettown play: %s\n", renderer.error().c_str());
      status = 1;
    } else {
      if (!args.mute && args.frames == 0 && !sound.open())
        std::fprintf(stderr, "tickettown play: no audio device; playing without sound\n");
      sound.setMuted(args.mute);
      sound.attach(session.world());
      SettingsPanel settings;
      settings.soundOn = !sound.muted();
      std::string hapticsPath =
          savePath.empty() ? "" : (std::filesystem::path(savePath).parent_path() / "haptics").string();
      settings.hapticsOn = hapticsPath.empty() || readHaptics(hapticsPath);
      Window state{win, &session, &stick, &sound, &shown, &settings, 1, hapticsPath};
      glfwSetWindowUserPointer(win, &state);
      installCallbacks(win);

      std::vector<double> frameMs, stepMs;  // whole frame; the game's step alone
      double last = glfwGetTime();
      size_t nextEvent = 0;
      for (int frame = 0; !glfwWindowShouldClose(win); ++frame) {
        auto t0 = std::chrono::steady_clock::now();
        float ratio = args.pixelRatio > 0 ? args.pixelRatio : pixelRatio(win);
        stick.setPixelRatio(ratio);
        state.ratio = ratio;  // before the events, so a press meets the gear where it is drawn
        glfwPollEvents();
        playScript(state, script, nextEvent, frame);
        readKeys(win, stick);
        int fw = 1, fh = 1;
        glfwGetFramebufferSize(win, &fw, &fh);
        if (state.startOverAsked) {
          state.startOverAsked = false;
          // Start over: the town is saved and closed, its save moves aside, a fresh town opens. A
          // town that cannot be saved first is not given up: nothing moves and it goes on.
          if (!session.flush()) {
            std::fprintf(stderr, "tickettown play: could not start over: the town could not be saved first (%s)\n",
                         session.storeError().c_str());
          } else {
            session.beforeStep = nullptr;
            autopilot.reset();
            session.close();
            std::string why;
            if (!savePath.empty() && !moveSaveAside(savePath, why))
              std::fprintf(stderr, "tickettown play: could not start over: %s; the town goes on as it was\n",
                           why.c_str());
            if (!openTown()) {
              status = 1;
              break;
            }
            sound.attach(session.world());
            // The front end's help starts again with the new town: the guide, the reveal and the
            // stick's "drag to move" hint, as for a new player.
            shown = Presentation();
            stick = ThumbStick();
            stick.setPixelRatio(ratio);
          }
        }
        session.setJoystick(stick.direction());
        auto s0 = std::chrono::steady_clock::now();
        if (args.frames > 0) {
          session.stepOnce();  // deterministic: one fixed step per frame
        } else {
          double now = glfwGetTime();
          session.advance(now - last);
          last = now;
        }
        stepMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count());
        // With the autopilot steering, the stick (and its "drag to move" hint) has nothing to say.
        shown.update(session.world());
        for (const std::string& clip : shown.sounds()) sound.cue(clip);
        sound.update(session.world());
        renderer.draw(session.world(), fw, fh, ratio, autopilot ? nullptr : &stick, &shown, &settings);
        bool lastFrame = args.frames > 0 && frame + 1 >= args.frames;
        if (lastFrame && !args.screenshot.empty() && !renderer.screenshot(args.screenshot)) {
          std::fprintf(stderr, "tickettown play: %s\n", renderer.error().c_str());
          status = 1;
        }
        glfwSwapBuffers(win);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (lastFrame) break;
      }
      if (args.frames > 0)
        std::printf("frames: %zu, frame time median %.2f ms, p99 %.2f ms (game step median %.2f ms, p99 %.2f ms)\n",
                    frameMs.size(), percentile(frameMs, 0.5), percentile(frameMs, 0.99), percentile(stepMs, 0.5),
                    percentile(stepMs, 0.99));
      glfwSetWindowUserPointer(win, nullptr);
    }
  }
  if (session.isOpen() && !session.flush()) {
    std::fprintf(stderr, "tickettown play: could not save: %s\n", session.storeError().c_str());
    status = 1;
  }
  glfwDestroyWindow(win);
  glfwTerminate();
  return status;
}

}  // namespace tt::app
