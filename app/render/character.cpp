#include "app/render/character.h"

#include <cmath>

#include "core/animation_names.h"
#include "host/frontend.h"
#include "host/visual.h"

namespace tt::app {

bool drawsAsCharacter(const std::string& shape, const std::string& kind) {
  return shape == shapes::Character || kind == kinds::Player || kind == kinds::Customer || kind == kinds::Ambient;
}

MotionChoice chooseMotion(const Animator* a) {
  MotionChoice c;
  if (!a) return c;
  if (!a->enabled) return {Motion::Limp, 0, false};
  int pose = a->getInteger(anim_param::pose);
  if (pose >= 1 && pose <= 12) return {Motion::Pose, pose, false};
  int dance = a->getInteger(anim_param::Dance);
  if (dance >= 1 && dance <= 2) return {Motion::Dance, dance, false};
  if (a->getBool(anim_param::Dancing)) return {Motion::Dancing, 0, false};
  if (a->getBool(anim_param::Playing)) return {Motion::Playing, 0, false};
  if (a->getBool(anim_param::Hit)) return {Motion::Hit, 0, false};
  if (a->getBool(anim_param::TableGame)) return {Motion::TableGame, 0, false};
  if (a->getBool(anim_param::isEating)) return {Motion::Eating, 0, false};
  if (a->getBool(anim_param::Typing)) return {Motion::Typing, 0, false};
  bool run = a->getBool(anim_param::Run);
  if (a->getBool(anim_param::Walkplate)) return {Motion::Carry, 0, run};
  if (run) return {Motion::Run, 0, true};
  if (a->getBool(anim_param::isWalking)) return {Motion::Walk, 0, true};
  if (a->getBool(anim_param::Idle)) return {Motion::Idle, 0, false};
  return c;
}

namespace {

// Joint angles in radians. Pitch is forward (+) about x; spread is outwards (+) about z.
struct Limb {
  float pitch = 0, spread = 0, bend = 0;  // bend: elbow (forward +) or knee (backward +)
};

struct Pose {
  Limb armL, armR, legL, legR;
  float lean = 0;   // torso forward
  float roll = 0;   // torso sideways
  float twist = 0;  // torso about the vertical
  float headPitch = 0, headYaw = 0, headRoll = 0;
  float rise = 0;  // whole body up, in heights
  bool sit = false;
  bool lying = false;  // limp: flat on the back
};

constexpr float kTau = 6.2831853f;

// A stride: legs and arms swing opposite each other.
void stride(Pose& p, float t, float hz, float amount) {
  float s = std::sin(t * kTau * hz);
  p.legL.pitch = amount * s;
  p.legR.pitch = -amount * s;
  p.legL.bend = amount * std::max(0.0f, -s) * 1.3f;
  p.legR.bend = amount * std::max(0.0f, s) * 1.3f;
  p.armL.pitch = -amount * s * 0.9f;
  p.armR.pitch = amount * s * 0.9f;
  p.armL.bend = p.armR.bend = amount * 0.9f;
  p.rise = 0.025f * amount * std::fabs(std::cos(t * kTau * hz));
}

void seated(Pose& p) {
  p.sit = true;
  p.legL.pitch = p.legR.pitch = 1.5f;
  p.legL.bend = p.legR.bend = 1.5f;
}

void staticPose(Pose& p, int n, float t) {
  float wave = std::sin(t * kTau * 1.5f);
  switch (n) {
    case 1:  // arms crossed
      p.armL = {1.2f, -0.25f, 1.9f};
      p.armR = {1.2f, -0.25f, 1.9f};
      break;
    case 2:  // hands on hips
      p.armL = {-0.2f, 0.8f, 1.6f};
      p.armR = {-0.2f, 0.8f, 1.6f};
      p.roll = 0.05f;
      break;
    case 3:  // waving
      p.armR = {0.2f, 2.6f + 0.3f * wave, 0.3f};
      p.headRoll = 0.1f;
      break;
    case 4:  // cheering, both arms up
      p.armL = {0.3f, 2.7f, 0.1f};
      p.armR = {0.3f, 2.7f, 0.1f};
      p.headPitch = -0.3f;
      break;
    case 5:  // pointing ahead
      p.armR = {1.55f, 0.1f, 0};
      p.twist = 0.2f;
      break;
    case 6:  // thinking, hand at the chin
      p.armR = {1.3f, 0.1f, 2.4f};
      p.armL = {0.8f, -0.1f, 1.6f};
      p.headRoll = 0.2f;
      p.headPitch = 0.15f;
      break;
    case 7:  // sitting on the ground
      seated(p);
      p.legL.bend = p.legR.bend = 0.2f;
      p.rise = -0.28f;
      p.armL = {-0.5f, 0.3f, 0};
      p.armR = {-0.5f, 0.3f, 0};
      p.lean = -0.2f;
      break;
    case 8:  // leaning on one leg, arm out
      p.roll = 0.12f;
      p.armL = {0, 1.5f, 0};
      p.legR.spread = 0.25f;
      break;
    case 9:  // arms wide
      p.armL = {0, 1.55f, 0};
      p.armR = {0, 1.55f, 0};
      break;
    case 10:  // bowing
      p.lean = 0.8f;
      p.armL = {0.5f, 0, 0};
      p.armR = {0.5f, 0, 0};
      p.headPitch = 0.3f;
      break;
    case 11:  // looking at a phone
      p.armR = {0.9f, -0.1f, 1.9f};
      p.armL = {0.7f, -0.2f, 1.7f};
      p.headPitch = 0.5f;
      break;
    default:  // 12: kneeling on one knee
      p.legL = {1.55f, 0, 1.5f};
      p.legR = {-0.1f, 0, 1.55f};
      p.rise = -0.2f;
      p.armL = {0.6f, 0, 0.6f};
      p.armR = {0.3f, 0.1f, 0.3f};
      break;
  }
}

Pose poseFor(const MotionChoice& m, float t) {
  Pose p;
  float breathe = std::sin(t * kTau * 0.35f);
  switch (m.motion) {
    case Motion::Stand:
      p.armL.spread = p.armR.spread = 0.08f;
      p.rise = 0.004f * breathe;
      break;
    case Motion::Idle:
      p.armL.spread = p.armR.spread = 0.1f;
      p.roll = 0.05f * std::sin(t * kTau * 0.4f);
      p.headYaw = 0.5f * std::sin(t * kTau * 0.15f);
      p.rise = 0.008f * breathe;
      break;
    case Motion::Limp:
      p.lying = true;
      p.armL = {0.2f, 1.1f, 0.4f};
      p.armR = {-0.1f, 0.7f, 0.2f};
      p.legL = {0.3f, 0.15f, 0.5f};
      p.legR = {0.05f, 0.1f, 0.1f};
      p.headYaw = 0.7f;
      p.headRoll = 0.3f;
      break;
    case Motion::Pose:
      staticPose(p, m.variant, t);
      // Held, but alive: a slow breath and a glance now and then, so nobody looks frozen.
      p.rise += 0.006f * breathe;
      p.lean += 0.025f * breathe;
      p.headYaw += 0.25f * std::sin(t * kTau * 0.12f);
      break;
    case Motion::Dance:
      if (m.variant == 1) {  // side sway with arms rolling like waves
        float s = std::sin(t * kTau * 1.2f);
        p.roll = 0.2f * s;
        p.armL = {0.3f, 1.3f + 0.6f * s, 0.8f};
        p.armR = {0.3f, 1.3f - 0.6f * s, 0.8f};
        p.legL.spread = 0.15f;
        p.legR.spread = 0.15f;
        p.rise = 0.03f * std::fabs(s);
        p.headRoll = -0.2f * s;
      } else {  // jumping jacks
        float s = 0.5f + 0.5f * std::sin(t * kTau * 1.6f);
        p.armL = {0, 0.3f + 2.5f * s, 0};
        p.armR = {0, 0.3f + 2.5f * s, 0};
        p.legL.spread = p.legR.spread = 0.35f * s;
        p.rise = 0.08f * s;
      }
      break;
    case Motion::Dancing: {  // arms up, bouncing and twisting
      float s = std::sin(t * kTau * 2.0f);
      p.armL = {0.4f, 2.4f + 0.4f * s, 0.5f};
      p.armR = {0.4f, 2.4f - 0.4f * s, 0.5f};
      p.twist = 0.4f * s;
      p.rise = 0.05f * std::fabs(s);
      p.legL.bend = 0.4f * std::max(0.0f, s);
      p.legR.bend = 0.4f * std::max(0.0f, -s);
      break;
    }
    case Motion::Playing: {  // seated at the car game, steering
      seated(p);
      float s = std::sin(t * kTau * 0.8f);
      p.armL = {1.3f, 0.1f + 0.25f * s, 0.5f};
      p.armR = {1.3f, 0.1f - 0.25f * s, 0.5f};
      p.roll = 0.12f * s;
      break;
    }
    case Motion::Hit: {  // hammering with the right arm
      float s = std::sin(t * kTau * 1.8f);
      p.armR = {1.8f + 1.0f * s, 0.1f, 0.6f};
      p.armL = {0.7f, 0.2f, 0.8f};
      p.lean = 0.2f + 0.1f * s;
      p.headPitch = 0.3f;
      break;
    }
    case Motion::TableGame: {  // seated, hands on the table, moving pieces
      seated(p);
      float s = std::sin(t * kTau * 0.9f);
      p.armL = {1.1f + 0.2f * s, 0.05f, 0.5f};
      p.armR = {1.1f - 0.2f * s, 0.05f, 0.5f};
      p.lean = 0.25f;
      p.headPitch = 0.35f;
      p.headYaw = 0.2f * s;
      break;
    }
    case Motion::Eating: {  // hand to mouth, nodding along to the music
      float s = std::sin(t * kTau * 0.7f);
      p.armR = {1.2f + 0.4f * s, 0, 2.1f};
      p.armL = {0.5f, 0, 0.9f};
      p.headPitch = 0.15f * std::sin(t * kTau * 2.0f);
      p.rise = 0.005f * breathe;
      break;
    }
    case Motion::Typing: {  // both hands on the keyboard, tapping quickly
      p.armL = {1.05f + 0.12f * std::sin(t * 17.0f), 0.1f, 0.7f};
      p.armR = {1.05f + 0.12f * std::sin(t * 17.0f + 2.0f), 0.1f, 0.7f};
      p.headPitch = 0.3f;
      p.lean = 0.1f;
      break;
    }
    case Motion::Carry:
      if (m.moving) stride(p, t, 2.2f, 0.7f);
      p.armL = {1.45f, 0.05f, 0.2f};
      p.armR = {1.45f, 0.05f, 0.2f};  // holding the stack out front
      p.lean = -0.05f;
      break;
    case Motion::Run:
      stride(p, t, 2.4f, 0.95f);
      p.lean = 0.22f;
      break;
    case Motion::Walk: stride(p, t, 1.5f, 0.5f); break;
  }
  return p;
}

// Two segments hanging from a joint: upper, then lower after the bend.
void limb(Parts& out, const Mat4& base, Vec3 joint, const Limb& l, float side, float upper, float lower, float thick,
          Vec3 color, Vec3 endColor, bool knee) {
  Mat4 j = base * Mat4::translate(joint) * Mat4::rotateZ(side * l.spread) * Mat4::rotateX(-l.pitch);
  out.push_back({Mesh::Capsule,
                 j * Mat4::translate({0, -upper * 0.5f, 0}) * Mat4::scale({thick, upper + thick * 0.5f, thick}),
                 color});
  Mat4 e = j * Mat4::translate({0, -upper, 0}) * Mat4::rotateX(knee ? l.bend : -l.bend);
  out.push_back(
      {Mesh::Capsule,
       e * Mat4::translate({0, -lower * 0.5f, 0}) * Mat4::scale({thick * 0.9f, lower + thick * 0.5f, thick * 0.9f}),
       color});
  // Hand or shoe at the end.
  Vec3 endSize = knee ? Vec3{thick * 1.1f, thick * 0.6f, thick * 1.8f} : Vec3{thick * 1.1f, thick * 1.1f, thick * 1.1f};
  Vec3 endAt = knee ? Vec3{0, -lower, thick * 0.35f} : Vec3{0, -lower - thick * 0.2f, 0};
  out.push_back({knee ? Mesh::Box : Mesh::Sphere, e * Mat4::translate(endAt) * Mat4::scale(endSize), endColor});
}

Vec3 shade(Vec3 c, float k) { return {c.x * k, c.y * k, c.z * k}; }

}  // namespace

void characterParts(const Figure& f, const MotionChoice& m, double time, float phase, Parts& out) {
  float t = float(std::fmod(time + phase * 10.0, 1000.0));
  Pose p = poseFor(m, t);
  float H = f.size.y, W = f.size.x, D = f.size.z;

  float legLen = 0.46f * H, hipY = 0.48f * H;
  float torsoH = 0.30f * H, torsoW = 0.62f * W, torsoD = 0.75f * D;
  float armLen = 0.36f * H, armThick = 0.075f * H, legThick = 0.1f * H;
  float headR = 0.15f * H;

  Mat4 root;
  if (p.lying) {
    // Flat on its back, centred where it stood: a glance says "out cold".
    root = Mat4::translate({0, torsoD * 0.5f, H * 0.45f}) * Mat4::rotateX(-1.5f);
  }
  float drop = p.sit ? -0.18f * H : 0.0f;
  root = root * Mat4::translate({0, (p.rise * H) + drop, 0});

  Vec3 pants = shade(f.bodyColor, 0.45f);
  Vec3 shoes{0.15f, 0.13f, 0.12f};
  // Legs hang from the hips and stay upright while the torso leans.
  limb(out, root, {-torsoW * 0.25f, hipY, 0}, p.legL, -1, legLen * 0.5f, legLen * 0.5f, legThick, pants, shoes, true);
  limb(out, root, {torsoW * 0.25f, hipY, 0}, p.legR, 1, legLen * 0.5f, legLen * 0.5f, legThick, pants, shoes, true);

  Mat4 torso =
      root * Mat4::translate({0, hipY, 0}) * Mat4::rotateY(p.twist) * Mat4::rotateZ(-p.roll) * Mat4::rotateX(p.lean);
  out.push_back(
      {Mesh::Box, torso * Mat4::translate({0, torsoH * 0.5f, 0}) * Mat4::scale({torsoW, torsoH, torsoD}), f.bodyColor});
  // A belt line so the body does not read as one block.
  out.push_back({Mesh::Box,
                 torso * Mat4::translate({0, 0.02f * H, 0}) * Mat4::scale({torsoW * 1.02f, 0.05f * H, torsoD * 1.02f}),
                 pants});

  float shoulderY = torsoH * 0.92f;
  limb(out, torso, {-(torsoW * 0.5f + armThick * 0.5f), shoulderY, 0}, p.armL, -1, armLen * 0.5f, armLen * 0.5f,
       armThick, shade(f.bodyColor, 0.9f), f.headColor, false);
  limb(out, torso, {torsoW * 0.5f + armThick * 0.5f, shoulderY, 0}, p.armR, 1, armLen * 0.5f, armLen * 0.5f, armThick,
       shade(f.bodyColor, 0.9f), f.headColor, false);

  Mat4 head = torso * Mat4::translate({0, torsoH + headR * 0.9f, 0}) * Mat4::rotateY(p.headYaw) *
              Mat4::rotateZ(p.headRoll) * Mat4::rotateX(p.headPitch);
  out.push_back({Mesh::Sphere, head * Mat4::scale({headR * 2, headR * 2, headR * 2}), f.headColor});
  // Hair on top and back, and two eyes: which way a character faces must read on a phone.
  Vec3 hair = shade(f.bodyColor, 0.35f);
  out.push_back({Mesh::Sphere,
                 head * Mat4::translate({0, headR * 0.25f, -headR * 0.15f}) *
                     Mat4::scale({headR * 2.08f, headR * 1.7f, headR * 1.9f}),
                 hair});
  for (float side : {-1.0f, 1.0f})
    out.push_back({Mesh::Sphere,
                   head * Mat4::translate({side * headR * 0.38f, headR * 0.05f, headR * 0.88f}) *
                       Mat4::scale({headR * 0.28f, headR * 0.34f, headR * 0.2f}),
                   Vec3{0.08f, 0.08f, 0.1f}});
}

}  // namespace tt::app
