/*
 * Bakes the 95 printable ASCII characters of a font file into one bitmap and measures text by
 * their advances. load() replaces the members only after baking succeeds, so a failed load keeps
 * the font loaded before. Until a load succeeds, glyph() gives null and width() gives 0.
 */
#include "app/render/baked_font.h"

#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
// The library's own code is not held to our warning flags (gcc and clang both read these).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace tt::app {

std::string defaultFontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

bool BakedFont::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "font " + path + ": cannot open the file";
    return false;
  }
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<unsigned char> atlas(size_t(kAtlasW * kAtlasH), 0);
  std::vector<stbtt_bakedchar> baked(95);
  // An empty buffer must not reach the library, so it is tested first. The bake returns a positive
  // number only when all 95 glyphs fit.
  if (ttf.empty() || stbtt_GetFontOffsetForIndex(ttf.data(), 0) < 0 ||
      stbtt_BakeFontBitmap(ttf.data(), 0, float(kBakePx), atlas.data(), kAtlasW, kAtlasH, 32, 95, baked.data()) <= 0) {
    error = "font " + path + ": not a TrueType font, or the glyphs do not fit the atlas";
    return false;
  }
  // Sets a solid 2 by 2 block in the last corner. It has to follow the bake, which clears the
  // bitmap first.
  for (int y = kAtlasH - 2; y < kAtlasH; ++y)
    for (int x = kAtlasW - 2; x < kAtlasW; ++x) atlas[size_t(y * kAtlasW + x)] = 255;
  glyphs_.clear();
  for (const auto& b : baked)
    glyphs_.push_back({float(b.x0), float(b.y0), float(b.x1), float(b.y1), b.xoff, b.yoff, b.xadvance});
  atlas_ = std::move(atlas);
  return true;
}

const BakedFont::Glyph* BakedFont::glyph(char c) const {
  // Going through unsigned char keeps bytes above 127 from turning negative. 'A' is 65 and gives
  // index 33; a two-byte UTF-8 letter shows as two question marks.
  int i = int(static_cast<unsigned char>(c)) - 32;
  if (i < 0 || i >= int(glyphs_.size())) i = '?' - 32;  // outside ASCII: a visible stand-in
  return glyphs_.empty() ? nullptr : &glyphs_[size_t(i)];
}

float BakedFont::width(std::string_view text, float px) const {
  float k = px / float(kBakePx), w = 0;
  for (char c : text)
    if (const Glyph* g = glyph(c)) w += g->advance * k;
  return w;
}

}  // namespace tt::app
