#include "app/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "app/render/camera.h"
#include "app/render/character.h"
#include "app/render/crowd.h"
#include "app/render/fills.h"
#include "app/render/gl.h"
#include "app/render/guide_arrow.h"
#include "app/render/hidden_pads.h"
#include "app/render/meshes.h"
#include "app/render/overlay.h"
#include "app/render/presentation.h"
#include "app/render/props.h"
#include "app/render/save_notice.h"
#include "app/render/screen_ui.h"
#include "app/render/settings_view.h"
#include "app/render/text.h"
#include "core/player_controller.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/world.h"

// The library's own code is not held to our warning flags (gcc and clang both read these).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tt::app {

namespace {

const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
  vec4 w = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vColor = iColor;
  gl_Position = uViewProj * w;
}
)";

// Flat colour, soft light: a sun from the upper left plus sky/ground fill, fading to the sky
// colour far away so the town's edge does not end in a hard line.
const char* kLitFragment = R"(#version 300 es
precision highp float;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec3 uSky;
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float sun = max(dot(n, uLightDir), 0.0);
  float hemi = 0.5 + 0.5 * n.y;
  vec3 c = vColor.rgb * (0.42 + 0.2 * hemi + 0.48 * sun);
  float fog = clamp((length(vWorld - uEye) - 45.0) / 140.0, 0.0, 0.65);
  fragColor = vec4(mix(c, uSky, fog), vColor.a);
}
)";

constexpr Vec3 kSky{0.62f, 0.8f, 0.95f};
constexpr float kGroundY = 0.02f;  // blob shadows lie just above the floor

// Inverse transpose of the upper 3x3 (the cofactor matrix, signed so mirrors keep their normals).
void normalMatrix(const Mat4& m, float out[9]) {
  float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  float co[3][3] = {{e * i - f * h, -(d * i - f * g), d * h - e * g},
                    {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                    {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  float det = a * co[0][0] + b * co[0][1] + c * co[0][2];
  // Scaled to at most 1 so big flat things (a 60 m floor) do not overflow mediump in the shader.
  float big = 1e-12f;
  for (auto& row : co)
    for (float x : row) big = std::max(big, std::fabs(x));
  float s = (det < 0 ? -1.0f : 1.0f) / big;
  // Column-major: column j holds row j of the cofactor matrix transposed back.
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) out[col * 3 + r] = s * co[r][col];
}

const Animator* animatorFor(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (const Animator* a = p->getComponent<Animator>()) return a;
  return nullptr;
}

// The player's figure and what it carries (a paper stack) go in the player's passes, so the
// see-through silhouette never shows the player through its own stack.
bool partOfPlayer(const GameObject& o, const Visual& vis) {
  if (vis.kind == "player") return true;
  for (const GameObject* p = o.parent(); p; p = p->parent())
    for (const Visual* v : p->getComponents<Visual>())
      if (v->kind == "player") return true;
  return false;
}

}  // namespace

struct Renderer::Impl {
  std::string error;
  GLuint lit = 0;
  GLint uViewProj = -1, uLightDir = -1, uEye = -1, uSky = -1;
  Meshes meshes;
  Overlay overlay;
  Font font;
  int lastW = 0, lastH = 0;
  Parts parts;                                                    // reused every frame
  std::array<std::vector<Instance>, size_t(Mesh::kCount)> batch;  // this pass's parts, by primitive
  Vec3 eye;
  CameraLead lead;
  // Where the player is drawn: with it, except after the game moves it in one frame (pushed off
  // a zone it paid off), when the figure glides there over a moment instead of jumping.
  Vec3 playerDrawn, playerShift;
  bool playerEasing = false, playerSeen = false;
  double playerTime = 0;
  void easePlayer(const World& world);
  std::vector<HiddenPad> pads;
  std::unordered_map<uint32_t, Vec3> crowd;  // drawn offsets of people sharing a spot

  void addParts(const Mat4& model, float alpha);
  void flushBatch();
  void drawScene(const World& world, const View& v, bool players);
  void drawPlayer(const World& world, const View& v);
  bool silhouette = false;
  void drawShadows(const World& world, const View& v);
  void drawMoney(const World& world, const MoneyStack& stack);
  const Presentation* shown = nullptr;  // this frame's, or null
  GuideMark guideMark = GuideMark::Hidden;
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
  if (impl_->lit) {
    glDeleteProgram(impl_->lit);
    impl_->meshes.destroy();
    impl_->overlay.destroy();
    impl_->font.destroy();
  }
}

const std::string& Renderer::error() const { return impl_->error; }

bool Renderer::init(const std::string& fontPath) {
  Impl& m = *impl_;
  m.lit = buildProgram(kLitVertex, kLitFragment, m.error);
  if (!m.lit) return false;
  m.uViewProj = glGetUniformLocation(m.lit, "uViewProj");
  m.uLightDir = glGetUniformLocation(m.lit, "uLightDir");
  m.uEye = glGetUniformLocation(m.lit, "uEye");
  m.uSky = glGetUniformLocation(m.lit, "uSky");
  if (!m.overlay.create(m.error)) return false;
  if (!m.font.load(fontPath, m.error)) return false;
  m.overlay.setTexture(m.font.texture(), m.font.whiteU(), m.font.whiteV());
  m.meshes.create();
  return true;
}

void Renderer::Impl::addParts(const Mat4& model, float alpha) {
  for (const Part& p : parts) {
    Instance in;
    Mat4 m = model * p.local;
    std::copy(std::begin(m.m), std::end(m.m), in.model);
    normalMatrix(m, in.normal);
    in.color[0] = p.color.x, in.color[1] = p.color.y, in.color[2] = p.color.z, in.color[3] = alpha;
    batch[size_t(p.mesh)].push_back(in);
  }
}

void Renderer::Impl::flushBatch() {
  for (size_t k = 0; k < batch.size(); ++k) {
    // Near first: hidden fragments then fail the depth test early, which is most of the cost on
    // software GL and on phones.
    std::sort(batch[k].begin(), batch[k].end(), [&](const Instance& a, const Instance& b) {
      return distance({a.model[12], a.model[13], a.model[14]}, eye) <
             distance({b.model[12], b.model[13], b.model[14]}, eye);
    });
    meshes.draw(Mesh(k), batch[k]);
    batch[k].clear();
  }
}

void Renderer::Impl::drawScene(const World& world, const View& v, bool players) {
  eye = v.eye;
  glUseProgram(lit);
  glUniformMatrix4fv(uViewProj, 1, GL_FALSE, v.viewProj.m);
  Vec3 sun = Vec3{-0.35f, 0.85f, -0.4f}.normalized();
  glUniform3f(uLightDir, sun.x, sun.y, sun.z);
  glUniform3f(uEye, v.eye.x, v.eye.y, v.eye.z);
  glUniform3f(uSky, kSky.x, kSky.y, kSky.z);
  world.forEachActiveInScene([&](GameObject& o) {
    for (const Visual* vis : o.getComponents<Visual>()) {
      if (partOfPlayer(o, *vis) != players) continue;
      parts.clear();
      if (drawsAsCharacter(vis->shape, vis->kind)) {
        Figure f{vis->size, vis->color, vis->headColor};
        float phase = float(o.id().index % 97) / 97.0f;
        characterParts(f, chooseMotion(animatorFor(o)), world.time(), phase, parts);
      } else {
        propParts(vis->kind, vis->shape, vis->size, vis->color, parts);
      }
      if (players && silhouette)
        for (Part& p : parts) p.color = Vec3{1.0f, 0.95f, 0.5f};
      Vec3 scale = o.lossyScale();
      // What a purchase just opened grows into place while the camera holds on it.
      if (shown && shown->reveal().grow() < 1)
        for (const GameObject* p = &o; p; p = p->parent())
          if (p->id() == shown->reveal().what()) {
            scale = scale * std::max(0.02f, shown->reveal().grow());
            break;
          }
      Vec3 shift = players ? playerShift : Vec3{};
      if (auto it = crowd.find(o.id().index); it != crowd.end()) shift = it->second;
      addParts(Mat4::trs(o.position() + shift, o.rotation(), scale), silhouette ? 0.45f : 1.0f);
    }
    return true;
  });
  if (!players && shown) drawMoney(world, shown->stack());
  flushBatch();
}

// The wallet as bills on the player's back, and bills on their way into a buy point.
void Renderer::Impl::drawMoney(const World& world, const MoneyStack& stack) {
  const GameObject* player = nullptr;
  world.forEachActiveInScene([&](GameObject& o) {
    for (const Visual* vis : o.getComponents<Visual>())
      if (vis->kind == "player") player = &o;
    return !player;
  });
  if (!player) return;
  const Vec3 bill{0.5f, 0.09f, 0.3f};
  Quat turn = player->rotation();
  Vec3 back = player->position() + turn * Vec3{0, 0.95f, -0.42f};
  for (int i = 0; i < stack.bills(); ++i) {
    parts.clear();
    propParts("money", "box", bill, {0.3f, 0.75f, 0.35f}, parts);
    addParts(Mat4::trs(back + Vec3{0, 0.1f * float(i), 0}, turn, {1, 1, 1}), 1);
  }
  Vec3 top = back + Vec3{0, 0.1f * float(stack.bills()), 0};
  for (const MoneyStack::Flying& f : stack.flying()) {
    float t = MoneyStack::progress(f, world.time());
    Vec3 p = top + (f.to - top) * t;
    p.y += 1.2f * t * (1 - t) * 4 * 0.5f;  // a small arc
    parts.clear();
    propParts("money", "box", bill, {0.3f, 0.75f, 0.35f}, parts);
    addParts(Mat4::trs(p, turn, {1, 1, 1}), 1);
  }
}

// The player goes last, twice: first where the scenery hides it, as a see-through silhouette
// (so it is never lost behind a wall or planter), then normally over it where it is in view.
void Renderer::Impl::drawPlayer(const World& world, const View& v) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_GREATER);
  silhouette = true;
  drawScene(world, v, true);
  silhouette = false;
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  drawScene(world, v, true);
}

void Renderer::Impl::drawShadows(const World& world, const View& v) {
  world.forEachActiveInScene([&](GameObject& o) {
    for (const Visual* vis : o.getComponents<Visual>()) {
      bool character = drawsAsCharacter(vis->shape, vis->kind);
      if (!character && !castsShadow(vis->kind)) continue;
      Vec3 shift = vis->kind == "player" ? playerShift : Vec3{};
      if (auto it = crowd.find(o.id().index); it != crowd.end()) shift = it->second;
      Vec3 p = o.position() + shift, s = scale(vis->size, o.lossyScale());
      // Characters stand on their origin; other shapes are centred on it.
      float bottom = character ? p.y : p.y - s.y * 0.5f;
      float lift = std::max(0.0f, bottom - kGroundY);
      float r = std::max(s.x, s.z) * (character ? 0.55f : 0.6f) / (1.0f + lift * 0.5f);
      overlay.ring({p.x, kGroundY, p.z}, {1, 0, 0}, {0, 0, 1}, 0, r, 0, 6.2831853f, {0, 0, 0, 0.35f / (1.0f + lift)},
                   true);
      if (vis->kind == kinds::Player) {
        // A bright, slowly pulsing ring: the one figure a player must find at a glance.
        float pulse = 0.5f + 0.5f * std::sin(float(world.time()) * 4.0f);
        float rr = std::max(s.x, s.z) * (0.85f + 0.1f * pulse);
        overlay.ring({p.x, kGroundY + 0.01f, p.z}, {1, 0, 0}, {0, 0, 1}, rr * 0.78f, rr, 0, 6.2831853f,
                     {1.0f, 0.95f, 0.3f, 0.9f});
      }
    }
    if (const FillImage* fill = o.getComponent<FillImage>(); fill && fillsOnFloor(o)) {
      Vec3 c = o.position();
      c.y = std::max(c.y, kGroundY) + 0.01f;
      float r = floorFillRadius(o), thick = std::max(0.12f, r * 0.22f);
      const float start = 1.5707963f;  // from the far side, clockwise as seen from above
      // Dark track, gold share: both stand out on the green zone and on any floor.
      overlay.ring(c, {1, 0, 0}, {0, 0, 1}, r - thick, r, 0, 6.2831853f, {0.1f, 0.12f, 0.18f, 0.55f});
      if (fill->fillAmount() > 0)
        overlay.ring(c, {1, 0, 0}, {0, 0, 1}, r - thick, r, start, start - 6.2831853f * fill->fillAmount(),
                     {1.0f, 0.85f, 0.2f, 1});
    }
    return true;
  });
  // Hidden upgrade zones: a faint dashed outline where they come back.
  hiddenUpgradePads(world, pads);
  for (const HiddenPad& pad : pads) {
    const float y = kGroundY + 0.02f, t = 0.08f, dash = 0.3f;
    Rgba faint{1, 1, 1, 0.45f};
    auto seg = [&](Vec3 a, Vec3 b) {
      Vec3 d = b - a, n = Vec3{-d.z, 0, d.x}.normalized() * t;
      overlay.triangle(a - n, b - n, b + n, faint);
      overlay.triangle(a - n, b + n, a + n, faint);
    };
    for (int side = 0; side < 4; ++side) {
      float hx = pad.halfX, hz = pad.halfZ;
      Vec3 c[4] = {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz}};
      Vec3 a = pad.at + c[side], b = pad.at + c[(side + 1) % 4];
      a.y = b.y = y;
      float len = distance(a, b);
      for (float f = 0; f < len; f += 2 * dash)
        seg(a + (b - a) * (f / len), a + (b - a) * (std::min(f + dash, len) / len));
    }
  }
  if (shown) drawLitZones(overlay, world, world.time());
  overlay.flush(v.viewProj);
}

int Renderer::guideMark() const { return int(impl_->guideMark); }

void Renderer::Impl::easePlayer(const World& world) {
  const PlayerController* pc = world.findFirstInScene<PlayerController>();
  if (!pc) {
    playerSeen = false;
    playerShift = {};
    return;
  }
  Vec3 real = pc->gameObject().position();
  double now = world.time();
  float dt = float(now - playerTime);
  playerTime = now;
  if (!playerSeen || dt < 0 || dt > 1) {  // first frame, a new town, or a long stall: no easing
    playerSeen = true;
    playerDrawn = real;
    playerEasing = false;
  } else {
    Vec3 gap = real - playerDrawn;
    // Faster than anyone runs: the game moved it at once.
    if (!playerEasing && gap.length() > 1.0f) playerEasing = true;
    if (playerEasing) {
      playerDrawn = playerDrawn + gap * (1.0f - std::exp(-dt / 0.08f));
      if ((real - playerDrawn).length() < 0.05f) playerEasing = false;
    }
    if (!playerEasing) playerDrawn = real;
  }
  playerShift = playerDrawn - real;
}

void Renderer::draw(const World& world, int widthPx, int heightPx, float pixelRatio, const ThumbStick* stick,
                    const Presentation* shown, const SettingsPanel* settings) {
  Impl& m = *impl_;
  m.shown = shown;
  widthPx = std::max(widthPx, 1), heightPx = std::max(heightPx, 1);
  if (!(pixelRatio > 0)) pixelRatio = 1;
  m.lastW = widthPx, m.lastH = heightPx;
  glViewport(0, 0, widthPx, heightPx);
  glClearColor(kSky.x, kSky.y, kSky.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);  // see Mat4::lookAlong
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  m.lead.update(world);
  m.easePlayer(world);
  spreadCrowd(world, m.crowd);
  View v = sceneView(world, widthPx, heightPx, m.lead.offset());
  if (shown && shown->reveal().active()) {
    // The reveal moves the camera by this much; moving the world the other way is the same.
    Vec3 d = shown->reveal().cameraShift();
    v.viewProj = v.viewProj * Mat4::translate(Vec3{-d.x, -d.y, -d.z});
    v.eye = v.eye + d;
  }
  m.drawScene(world, v, false);
  m.drawPlayer(world, v);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -1);
  m.drawShadows(world, v);
  glDisable(GL_POLYGON_OFFSET_FILL);

  glDisable(GL_DEPTH_TEST);
  Mat4 screen = Mat4::ortho(0, float(widthPx), float(heightPx), 0, -1, 1);
  drawWorldUi(m.overlay, m.font, world, v, pixelRatio);
  m.guideMark = shown ? drawGuide(m.overlay, shown->guide(), v, world.time(), pixelRatio) : GuideMark::Hidden;
  drawHud(m.overlay, m.font, world, widthPx, pixelRatio);
  drawSaveNotice(m.overlay, m.font, saveNoticeText(world.store()), widthPx, pixelRatio);
  if (stick) drawStick(m.overlay, m.font, *stick, widthPx, heightPx, pixelRatio);
  if (settings) drawSettings(m.overlay, m.font, *settings, widthPx, heightPx, pixelRatio);
  m.overlay.flush(screen);
  glDepthMask(GL_TRUE);
}

bool Renderer::screenshot(const std::string& pngPath) {
  Impl& m = *impl_;
  int w = m.lastW, h = m.lastH;
  if (w <= 0 || h <= 0) {
    m.error = "screenshot: nothing drawn yet";
    return false;
  }
  std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's rows run bottom-up; PNG's top-down. The window is opaque, so alpha is forced to 255.
  std::vector<unsigned char> flipped(px.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) {
      unsigned char c = px[size_t(h - 1 - y) * size_t(w) * 4 + size_t(x)];
      flipped[size_t(y) * size_t(w) * 4 + size_t(x)] = (x % 4 == 3) ? 255 : c;
    }
  if (!stbi_write_png(pngPath.c_str(), w, h, 4, flipped.data(), w * 4)) {
    m.error = "screenshot: cannot write " + pngPath;
    return false;
  }
  return true;
}

}  // namespace tt::app
