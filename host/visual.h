// How an object looks to the renderer, and the camera that looks at it.
#pragma once
#include <string>
#include <vector>

#include "host/component.h"
#include "host/math.h"

namespace tt {

// The shapes a Visual is drawn as.
namespace shapes {
inline constexpr const char* Box = "box";
inline constexpr const char* Cylinder = "cylinder";
inline constexpr const char* Sphere = "sphere";
inline constexpr const char* Capsule = "capsule";
inline constexpr const char* Plane = "plane";
inline constexpr const char* Character = "character";
}  // namespace shapes

// What a Visual is to a player; the renderer gives some their own look, the rest name the thing
// for whoever reads the scene. "" is nothing in particular.
namespace kinds {
inline constexpr const char* None = "";
// People.
inline constexpr const char* Player = "player";
inline constexpr const char* Customer = "customer";
inline constexpr const char* Ambient = "ambient";
// Things that move about.
inline constexpr const char* Money = "money";
inline constexpr const char* Receipt = "receipt";
inline constexpr const char* Sheet = "sheet";
inline constexpr const char* Headphone = "headphone";
inline constexpr const char* Bus = "bus";
// Places to stand and marks on the floor.
inline constexpr const char* BuyPoint = "buypoint";
inline constexpr const char* PlayerSpot = "playerspot";
inline constexpr const char* ServiceZone = "servicezone";
inline constexpr const char* Exit = "exit";
inline constexpr const char* Fill = "fill";
// Furniture and the town.
inline constexpr const char* Counter = "counter";
inline constexpr const char* Table = "table";
inline constexpr const char* Chair = "chair";
inline constexpr const char* Sofa = "sofa";
inline constexpr const char* Shelf = "shelf";
inline constexpr const char* Tray = "tray";
inline constexpr const char* Machine = "machine";
inline constexpr const char* Screen = "screen";
inline constexpr const char* Lamp = "lamp";
inline constexpr const char* Stop = "stop";
inline constexpr const char* Wall = "wall";
inline constexpr const char* Road = "road";
inline constexpr const char* Floor = "floor";
inline constexpr const char* Ground = "ground";
inline constexpr const char* Planter = "planter";
}  // namespace kinds

// The lists above, for the loader and the schema.
const std::vector<std::string>& visualShapes();
const std::vector<std::string>& visualKinds();

// How an object is drawn.
class Visual : public ComponentT<Visual> {
 public:
  static constexpr const char* kTypeName = "Visual";
  std::string shape = shapes::Box;
  Vec3 size{1, 1, 1};
  Vec3 color{0.8f, 0.8f, 0.8f};
  Vec3 headColor{0.95f, 0.8f, 0.65f};  // characters
  std::string kind;                    // what it is to a player ("money", "receipt", "bus", ...), for the renderer
  void fields(FieldVisitor& v) override {
    v("shape", shape, visualShapes());
    v("size", size);
    v("color", color);
    v("headColor", headColor);
    v("kind", kind, visualKinds());
  }
};

class Camera : public ComponentT<Camera> {
 public:
  static constexpr const char* kTypeName = "Camera";
  float fieldOfView = 50;
  // How the front ends frame the view (the camera's own position stays the game's): an upright
  // screen backs off until it shows at least uprightWidth world units across at the followed
  // target, and aims uprightAhead units further ahead (0: neither); every view leads by `lead`
  // units in the target's walking direction, eased over leadSmoothness seconds.
  float uprightWidth = 0;
  float uprightAhead = 0;
  float lead = 0;
  float leadSmoothness = 0.8f;
  void fields(FieldVisitor& v) override {
    v("fieldOfView", fieldOfView);
    v("uprightWidth", uprightWidth);
    v("uprightAhead", uprightAhead);
    v("lead", lead);
    v("leadSmoothness", leadSmoothness);
  }
};

}  // namespace tt
