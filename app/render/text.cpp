/*
 * Uploads the baked glyph atlas once as a one-channel texture and turns strings into textured
 * quads in the overlay batch. Drawing makes no GL calls of its own, so the glyphs appear when the
 * batch is drawn with texture() bound.
 */
#include "app/render/text.h"

#include <cmath>

namespace tt::app {

bool Font::load(const std::string& path, std::string& error) {
  if (!baked_.load(path, error)) return false;
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  // Rows are one byte per pixel without padding; the default alignment of 4 would skew an atlas
  // whose width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, BakedFont::kAtlasW, BakedFont::kAtlasH, 0, GL_RED, GL_UNSIGNED_BYTE,
               baked_.atlas().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  baked_.dropAtlas();  // on the GPU now
  return true;
}

void Font::destroy() {
  if (tex_) glDeleteTextures(1, &tex_);
  tex_ = 0;
}

void Font::draw(Overlay& o, std::string_view text, float x, float baseline, float px, Rgba color, Rgba outline,
                float outlinePx) const {
  // k scales baked pixels to the wanted height, while u and v turn atlas pixels into 0..1 texture
  // coordinates.
  const float k = px / float(BakedFont::kBakePx), u = 1.0f / float(BakedFont::kAtlasW),
              v = 1.0f / float(BakedFont::kAtlasH);
  auto pass = [&](float dx, float dy, Rgba col) {
    float pen = x;
    for (char c : text) {
      const BakedFont::Glyph* g = baked_.glyph(c);
      if (!g) return;
      float x0 = pen + g->xoff * k + dx, y0 = baseline + g->yoff * k + dy;
      float x1 = x0 + (g->x1 - g->x0) * k, y1 = y0 + (g->y1 - g->y0) * k;
      o.quadUv({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, g->x0 * u, g->y0 * v, g->x1 * u, g->y1 * v, col);
      pen += g->advance * k;
    }
  };
  if (outlinePx > 0) {
    // Eight offset copies make an outline that reads over grass, floor and sky alike.
    for (int i = 0; i < 8; ++i) {
      // Steps of 45 degrees: with a 2 pixel outline, copy 1 is shifted by about (1.41, 1.41).
      float a = 0.785398f * float(i);
      pass(std::cos(a) * outlinePx, std::sin(a) * outlinePx, outline);
    }
  }
  // The fill comes last so that it covers the outline copies.
  pass(0, 0, color);
}

}  // namespace tt::app
