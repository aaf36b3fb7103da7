// How an object looks to the renderer, and the camera that looks at it.
#pragma once
#include <string>

#include "host/component.h"
#include "host/math.h"

namespace tt {

// How an object is drawn. Shapes: box, cylinder, sphere, capsule, plane, character.
class Visual : public ComponentT<Visual> {
 public:
  static constexpr const char* kTypeName = "Visual";
  std::string shape = "box";
  Vec3 size{1, 1, 1};
  Vec3 color{0.8f, 0.8f, 0.8f};
  Vec3 headColor{0.95f, 0.8f, 0.65f};  // characters
  std::string kind;  // what it is to a player ("money", "receipt", "bus", ...), for the renderer
  void fields(FieldVisitor& v) override {
    v("shape", shape); v("size", size); v("color", color); v("headColor", headColor); v("kind", kind);
  }
};

class Camera : public ComponentT<Camera> {
 public:
  static constexpr const char* kTypeName = "Camera";
  float fieldOfView = 50;
  void fields(FieldVisitor& v) override { v("fieldOfView", fieldOfView); }
};

}  // namespace tt
