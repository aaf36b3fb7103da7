// Draws the world as authored: every active object's Visual (lit flat colours, blob shadows), the
// characters with procedural animation from their Animator, world labels as billboards, fill
// images as rings, the wallet as the headline, and the thumb stick. OpenGL ES 3.0 / WebGL 2.
//
// What the scene's Visuals mean to it: shape "character" or kind "player" / "customer" / "ambient"
// is a figure standing on its origin (character.h); kinds "money", "receipt", "sheet", "headphone"
// and "bus" have their own looks (props.h); the kind "player" also gets a ring on the floor and
// shows through walls. A FillImage at floor level is a ring on the floor, higher up it faces the
// camera; the Gamemanager's wallet label is the headline.
#pragma once
#include <memory>
#include <string>

#include "app/render/baked_font.h"  // defaultFontPath

namespace tt {
class World;
}

namespace tt::app {

class SettingsPanel;
class ThumbStick;
class Presentation;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Needs a current GL ES 3.0 / WebGL 2 context. False with error() when shaders or the font fail.
  bool init(const std::string& fontPath = defaultFontPath());
  const std::string& error() const;

  // Framebuffer size in pixels; pixelRatio scales text and the on-screen stick (CSS px -> px).
  // `shown` adds the guide, lit zones, the money stack and the reveal's camera (presentation.h).
  void draw(const World& world, int widthPx, int heightPx, float pixelRatio, const ThumbStick* stick = nullptr,
            const Presentation* shown = nullptr, const SettingsPanel* settings = nullptr);
  // What the last draw showed of the guide: 0 nothing, 1 the arrow, 2 the edge pointer.
  int guideMark() const;

  // Reads back the framebuffer last drawn and writes it as a PNG. False with error() on failure.
  bool screenshot(const std::string& pngPath);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tt::app
