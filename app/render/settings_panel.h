// The window's settings: a gear button in the top left corner and, behind it, a small panel with
// sound, vibration and "start over" (which asks first). Layout and clicks only, in framebuffer
// pixels; settings_view.cpp draws it. The front end applies what a click asks for.
#pragma once
#include <string>
#include <vector>

namespace tt::app {

enum class SettingsAction { None, ToggleSound, ToggleHaptics, StartOver };

class SettingsPanel {
 public:
  struct Button {
    float x0, y0, x1, y1;
    std::string label;
    SettingsAction action;
    bool closes = false;   // "Done", "Keep my town"
    bool asks = false;     // "Start over..." (shows the question)
    bool danger = false;   // drawn red
    int switchState = -1;  // -1: plain button; 0 / 1: a switch, off / on
  };
  struct Layout {
    float gearX = 0, gearY = 0, gearR = 0;
    bool open = false;
    float cardX0 = 0, cardY0 = 0, cardX1 = 0, cardY1 = 0;
    std::string question;  // shown above the buttons while confirming
    std::vector<Button> buttons;
  };

  // What the switches show (the front end keeps them true to its settings).
  bool soundOn = true, hapticsOn = true;

  bool isOpen() const { return open_; }
  bool confirming() const { return confirming_; }

  Layout layout(int widthPx, int heightPx, float ratio) const;
  // A press at (x, y). True when the gear or the panel took it (the thumb stick must not);
  // `action` says what to apply.
  bool press(float x, float y, int widthPx, int heightPx, float ratio, SettingsAction& action);

 private:
  bool open_ = false, confirming_ = false;
};

}  // namespace tt::app
