#include "app/render/text.h"

#include <cmath>
#include <cstdio>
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

bool Font::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "font " + path + ": cannot open the file";
    return false;
  }
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<unsigned char> atlas(size_t(atlasW_ * atlasH_), 0);
  std::vector<stbtt_bakedchar> baked(95);
  if (ttf.empty() || stbtt_GetFontOffsetForIndex(ttf.data(), 0) < 0 ||
      stbtt_BakeFontBitmap(ttf.data(), 0, float(kBakePx), atlas.data(), atlasW_, atlasH_, 32, 95, baked.data()) <= 0) {
    error = "font " + path + ": not a TrueType font, or the glyphs do not fit the atlas";
    return false;
  }
  // The last 2x2 texels are solid white, for untextured overlay shapes.
  for (int y = atlasH_ - 2; y < atlasH_; ++y)
    for (int x = atlasW_ - 2; x < atlasW_; ++x) atlas[size_t(y * atlasW_ + x)] = 255;
  whiteU_ = (float(atlasW_) - 1.0f) / float(atlasW_);
  whiteV_ = (float(atlasH_) - 1.0f) / float(atlasH_);

  glyphs_.clear();
  for (const auto& b : baked)
    glyphs_.push_back({float(b.x0), float(b.y0), float(b.x1), float(b.y1), b.xoff, b.yoff, b.xadvance});

  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasW_, atlasH_, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

void Font::destroy() {
  if (tex_) glDeleteTextures(1, &tex_);
  tex_ = 0;
}

const Font::Glyph* Font::glyph(char c) const {
  int i = int(static_cast<unsigned char>(c)) - 32;
  if (i < 0 || i >= int(glyphs_.size())) i = '?' - 32;  // outside ASCII: a visible stand-in
  return glyphs_.empty() ? nullptr : &glyphs_[size_t(i)];
}

float Font::width(std::string_view text, float px) const {
  float k = px / float(kBakePx), w = 0;
  for (char c : text)
    if (const Glyph* g = glyph(c)) w += g->advance * k;
  return w;
}

void Font::draw(Overlay& o, std::string_view text, float x, float baseline, float px, Rgba color, Rgba outline,
                float outlinePx) const {
  float k = px / float(kBakePx);
  auto pass = [&](float dx, float dy, Rgba col) {
    float pen = x;
    for (char c : text) {
      const Glyph* g = glyph(c);
      if (!g) return;
      float x0 = pen + g->xoff * k + dx, y0 = baseline + g->yoff * k + dy;
      float x1 = x0 + (g->x1 - g->x0) * k, y1 = y0 + (g->y1 - g->y0) * k;
      o.quadUv({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, g->x0 / float(atlasW_), g->y0 / float(atlasH_),
               g->x1 / float(atlasW_), g->y1 / float(atlasH_), col);
      pen += g->advance * k;
    }
  };
  if (outlinePx > 0) {
    // Eight offset copies make an outline that reads over grass, floor and sky alike.
    for (int i = 0; i < 8; ++i) {
      float a = 0.785398f * float(i);
      pass(std::cos(a) * outlinePx, std::sin(a) * outlinePx, outline);
    }
  }
  pass(0, 0, color);
}

}  // namespace tt::app
