// Text: a TrueType font baked once into a single-channel atlas (ASCII), laid out into the overlay
// batch with a dark outline so labels stay legible over any background.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/render/gl.h"
#include "app/render/overlay.h"

namespace tt::app {

class Font {
 public:
  static constexpr int kBakePx = 64;  // glyph height in the atlas; text is scaled from this

  // Reads and bakes the font file. False with `error` saying which file and why.
  bool load(const std::string& path, std::string& error);
  void destroy();
  GLuint texture() const { return tex_; }
  float whiteU() const { return whiteU_; }
  float whiteV() const { return whiteV_; }

  // Width in pixels of `text` at pixel height `px`.
  float width(std::string_view text, float px) const;
  // Queues the text with its left end at x and its baseline at y (screen pixels, y down).
  void draw(Overlay& o, std::string_view text, float x, float baseline, float px, Rgba color, Rgba outline,
            float outlinePx) const;

 private:
  struct Glyph {
    float x0, y0, x1, y1, xoff, yoff, advance;
  };
  std::vector<Glyph> glyphs_;  // 32..126
  GLuint tex_ = 0;
  int atlasW_ = 1024, atlasH_ = 512;
  float whiteU_ = 0, whiteV_ = 0;
  const Glyph* glyph(char c) const;
};

}  // namespace tt::app
