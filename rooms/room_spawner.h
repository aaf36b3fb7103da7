// The customer spawners of the rooms: a first wave of one customer per second, as many as the
// room has tables, then one customer for every call made by exits and buy points.
#pragma once
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/object.h"
#include "host/services.h"
#include "host/spline.h"
#include "host/world.h"

namespace tt {

struct RoomSpawnerTraits {
  const char* waveMethod;  // the repeating call that sends the first wave
  bool countInWholeScene;  // the lab counts its tables in the whole scene, the others in the room
  bool countStopsAtZero;   // the lab's first path never takes the count below 0
};

template <class Self, class CustomerT, class Table, const RoomSpawnerTraits& P>
class RoomSpawner : public ComponentT<Self> {
 public:
  int32_t tablesCount = 0;
  ObjectRef spawnPos;
  ObjectRef exitTransform;

  void start() override {
    tablesCount = P.countInWholeScene ? this->world().template countInScene<Table>()
                                      : this->world().template count<Table>(roomRoot());
    // A room without a table gets no first wave where the count would go below 0 and never come
    // back to 0: the wave would never stop. Customers still come when exits and buy points ask.
    if (tablesCount > 0 || P.countStopsAtZero) this->invokeRepeating(P.waveMethod, 1, 1);
  }

 protected:
  GameObject& roomRoot() const {
    GameObject* p = this->gameObject().parent();
    return p ? *p : this->gameObject();
  }

  // Clones a customer at the spawn point into the room and tells it where the exit is.
  CustomerT* spawnFrom(const GameObject* templ) {
    GameObject* at = spawnPos.get();
    if (!templ || !at) return nullptr;
    GameObject& made = this->world().clone(*templ, at->position(), at->rotation());
    made.setParent(&roomRoot(), true);
    CustomerT* c = made.getComponent<CustomerT>();
    if (c) c->exitTransform = exitTransform;
    return c;
  }

  static void followPath(CustomerT* c, const Ref<SplinePath>& path) {
    if (!c) return;
    if (auto* f = c->gameObject().template getComponent<SplineFollower>()) f->setPath(path.get());
  }

  // One customer of a wave sent: the wave ends when the count comes down to exactly 0.
  void countDown(std::string_view method) {
    if (--tablesCount == 0) this->cancelInvoke(method);
  }
};

}  // namespace tt
