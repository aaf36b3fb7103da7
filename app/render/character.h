// Characters: a figure of simple body parts posed procedurally from the parameters of its
// Animator, so what a character is doing reads at a glance on a phone.
//
// The figure stands with its feet at the object's origin, facing +z; Visual.size is
// (width, height, depth) of the whole figure.
#pragma once
#include <string>

#include "app/render/parts.h"

namespace tt {
class Animator;
}

namespace tt::app {

// What the figure is doing, picked from the animator's parameters (first match wins, in this
// order): controller off, pose 1..12, Dance 1..2, the four game-room games, eating/listening,
// typing, carrying a stack, running, walking, idle.
enum class Motion {
  Stand,
  Limp,
  Pose,
  Dance,
  Dancing,
  Playing,
  Hit,
  TableGame,
  Eating,
  Typing,
  Carry,
  Run,
  Walk,
  Idle
};

struct MotionChoice {
  Motion motion = Motion::Stand;
  int variant = 0;      // pose number or dance number
  bool moving = false;  // legs walk/run under a carried stack
};

MotionChoice chooseMotion(const Animator* anim);

// A Visual draws as a figure when its shape is "character" or its kind names a person
// ("player", "customer", "ambient"); the collider-like capsule of such a Visual is not drawn.
bool drawsAsCharacter(const std::string& shape, const std::string& kind);

struct Figure {
  Vec3 size{0.8f, 1.8f, 0.5f};
  Vec3 bodyColor{0.3f, 0.5f, 0.9f};
  Vec3 headColor{0.95f, 0.8f, 0.65f};
};

// Appends the body parts for the figure at game time `time`; `phase` (0..1) keeps a crowd from
// moving in step.
void characterParts(const Figure& figure, const MotionChoice& motion, double time, float phase, Parts& out);

}  // namespace tt::app
