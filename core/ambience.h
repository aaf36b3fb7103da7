// Ambient characters: one that goes limp after a short while, one that holds a pose.
#pragma once
#include <cstdint>

#include "host/component.h"
#include "host/fields.h"
#include "host/frontend.h"
#include "host/handles.h"

namespace tt {

// Stops its own animation controller 1 to 4 seconds after start, so the scene's limb physics
// takes over.
class RagDoll : public ComponentT<RagDoll> {
 public:
  static constexpr const char* kTypeName = "RagDoll";

  void start() override;
  void update() override;

 private:
  float time = 0;     // seconds after which the animation stops
  float counter = 0;  // seconds since start
  Ref<Animator> animator_;
};

// Gives its own animation controller the integer "pose": the scene's 1..12, or a random 1..11.
class poses : public ComponentT<poses> {
 public:
  static constexpr const char* kTypeName = "poses";

  int32_t pose = 0;

  void fields(FieldVisitor& v) override { v("pose", pose); }
  void start() override;
};

}  // namespace tt
