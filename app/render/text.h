// Text: the baked font (baked_font.h) uploaded as a single-channel texture, laid out into the
// overlay batch with a dark outline so labels stay legible over any background.
#pragma once
#include <string>
#include <string_view>

#include "app/render/baked_font.h"
#include "app/render/gl.h"
#include "app/render/overlay.h"

namespace tt::app {

class Font {
 public:
  // Reads and bakes the font file and uploads it. False with `error` saying which file and why.
  bool load(const std::string& path, std::string& error);
  void destroy();
  GLuint texture() const { return tex_; }
  float whiteU() const { return BakedFont::whiteU; }
  float whiteV() const { return BakedFont::whiteV; }

  // Width in pixels of `text` at pixel height `px`.
  float width(std::string_view text, float px) const { return baked_.width(text, px); }
  // Queues the text with its left end at x and its baseline at y (screen pixels, y down).
  void draw(Overlay& o, std::string_view text, float x, float baseline, float px, Rgba color, Rgba outline,
            float outlinePx) const;

 private:
  BakedFont baked_;
  GLuint tex_ = 0;
};

}  // namespace tt::app
