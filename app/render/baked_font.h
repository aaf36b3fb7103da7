// The shipped font's ASCII letters baked once at a fixed height, without GL: where each sits in
// the coverage atlas and how far it advances. Text drawing uploads the atlas; the label layout
// and its tests measure text with the same advances, so what is measured is what is drawn.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tt::app {

// The font the text is baked from. The browser build points the renderer at its packaged copy.
std::string defaultFontPath();

class BakedFont {
 public:
  static constexpr int kBakePx = 64;  // glyph height in the atlas; text is scaled from this
  static constexpr int kAtlasW = 1024, kAtlasH = 512;
  struct Glyph {
    float x0, y0, x1, y1, xoff, yoff, advance;  // atlas texels; offsets and advance at kBakePx
  };

  // Reads and bakes the font file. False with `error` saying which file and why.
  bool load(const std::string& path, std::string& error);
  bool loaded() const { return !glyphs_.empty(); }

  // Width in pixels of `text` at pixel height `px` (0 before load).
  float width(std::string_view text, float px) const;
  // The glyph drawn for `c` (outside ASCII: '?'); null before load.
  const Glyph* glyph(char c) const;

  // Coverage, one byte a texel, kAtlasW x kAtlasH; the last 2x2 texels are solid white for
  // untextured shapes, at (whiteU, whiteV). Empty after dropAtlas() (once it is on the GPU).
  const std::vector<unsigned char>& atlas() const { return atlas_; }
  void dropAtlas() { atlas_ = {}; }
  static constexpr float whiteU = (float(kAtlasW) - 1.0f) / float(kAtlasW);
  static constexpr float whiteV = (float(kAtlasH) - 1.0f) / float(kAtlasH);

 private:
  std::vector<Glyph> glyphs_;  // 32..126
  std::vector<unsigned char> atlas_;
};

}  // namespace tt::app
