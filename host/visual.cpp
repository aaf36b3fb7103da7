/*
 * Gathers the shape and kind constants into two lists, each built on first call and then shared by
 * reference; a constant added to the header reaches Visual::fields only once it is listed here.
 */
#include "host/visual.h"

namespace tt {

const std::vector<std::string>& visualShapes() {
  using namespace shapes;
  static const std::vector<std::string> names = {Box, Cylinder, Sphere, Capsule, Plane, Character};
  return names;
}

const std::vector<std::string>& visualKinds() {
  using namespace kinds;
  static const std::vector<std::string> names = {
      None,       Player,      Customer, Ambient, Money,   Receipt, Sheet, Headphone, Bus,    BuyPoint,
      PlayerSpot, ServiceZone, Exit,     Fill,    Counter, Table,   Chair, Sofa,      Shelf,  Tray,
      Machine,    Screen,      Lamp,     Stop,    Wall,    Road,    Floor, Ground,    Planter};
  return names;
}

}  // namespace tt
