/*
 * Runs a headphone room, from supply through customer visits to replacements. The supply tops up
 * headphones on a timer, and a table raises a flag once something lies in its holder. A customer
 * claims a table, walks to it, sits, then polls that flag each second; a timed session follows,
 * then payment and the walk out. Reaching the exit makes the spawner send the next customer.
 * Customer and table share state through isFull and headphone, and the later stages are chained by
 * scheduled calls.
 */
#include "rooms/digital_lab.h"

#include <string>
#include <string_view>

#include "core/animation_names.h"
#include "core/tags.h"
#include "host/services.h"

namespace tt {

// ---- table -------------------------------------------------------------------------------------

void DigitalLab_table::fields(FieldVisitor& v) {
  v("chairTransform", chairTransform);
  v("_Customer", _Customer);
  v("isFull", isFull);
  v("isCustomerSit", isCustomerSit);
  v("headphone", headphone);
  v("table_holder", table_holder);
}

// Only raises the flag: an emptied holder does not lower it here.
void DigitalLab_table::fixedUpdate() {
  if (GameObject* h = table_holder.get(); h && h->childCount() > 0) headphone = true;
}

// ---- headphone supply --------------------------------------------------------------------------

void DigitalLab_counter::fields(FieldVisitor& v) {
  v("table_holder", table_holder);
  v("headphone", headphone, FieldRule::templ());
  v("counter", counter);
  v("increaseX", increaseX);
  v("headphones", headphones);
}

void DigitalLab_counter::methods(MethodTable<DigitalLab_counter>& m) {
  m("HeadphoneInScene", &DigitalLab_counter::HeadphoneInScene);
  m("Headphone", &DigitalLab_counter::Headphone);
}

void DigitalLab_counter::start() { invokeRepeating("HeadphoneInScene", 0.5, 0.5); }

// Counts active tagged objects across the whole scene, not just this holder's children, so a
// hidden headphone is not counted. With 7 found one more is made, with 8 none, so each run adds at
// most one. The clone waits until the walk is over because the walk refuses changes to the tree.
void DigitalLab_counter::HeadphoneInScene() {
  int n = 0;
  world().visitActiveInScene([&](GameObject& o) {
    if (std::string_view(o.tag) == tags::HeadPhone) ++n;
    return true;
  });
  headphones = n;
  if (headphones <= 7) Headphone();
}

void DigitalLab_counter::Headphone() {
  GameObject* holder = table_holder.get();
  GameObject* templ = headphone.get();
  if (!holder || !templ) return;
  Vec3 h = holder->position();
  // Each unit lies 0.5 further towards negative x: with increaseX at 3 it is placed at h.x - 1.5.
  GameObject& made = world().clone(*templ, {h.x - 0.5f * float(increaseX), h.y, h.z}, gameObject().rotation());
  made.setParent(holder, true);
  // Laid flat: tipped 90 degrees about x; the other two angles come from the rotation's y and z
  // parts read as degrees, which is 0 and 0 for a supply that is not turned.
  Quat q = made.rotation();
  made.setRotation(Quat::euler({90, q.y, q.z}));
  ++counter;
  ++increaseX;
}

// ---- customer ----------------------------------------------------------------------------------

void DigitalLab_customer::fields(FieldVisitor& v) {
  v("tables", tables);
  v("anim", anim);
  v("eatingTime", eatingTime, kDurationRange);
  v("exitTransform", exitTransform);
  v("headphone", headphone);
  v("moneyPrefab", moneyPrefab, FieldRule::templ());
}

// The scheduling calls below refer to methods by these strings, so a rename must change both
// places.
void DigitalLab_customer::methods(MethodTable<DigitalLab_customer>& m) {
  m("TakeTable", &DigitalLab_customer::TakeTable);
  m("Sit", &DigitalLab_customer::Sit);
  m("Disscusion", &DigitalLab_customer::Disscusion);
  m("DisscuionTime", &DigitalLab_customer::DisscuionTime);
  m("GotoExit", &DigitalLab_customer::GotoExit);
}

void DigitalLab_customer::start() {
  findPartners();
  TakeTable();
}

// Without a table it schedules itself again in a second. Otherwise the table is marked full as
// soon as it is chosen, before the customer arrives.
void DigitalLab_customer::TakeTable() {
  DigitalLab_table* t = CheckTableAvalable();
  if (!t) {
    invoke("TakeTable", 1);
    return;
  }
  table = t;
  walkTo(t->chairTransform);
  GameObject* tableParent = t->gameObject().parent();
  if (GameObject* place = tableParent ? tableParent->parent() : nullptr) gameObject().setParent(place, true);
  gameObject().setLocalScale({1, 1, 1});
  t->isFull = true;
}

void DigitalLab_customer::update() {
  // Each run of Sit starts a repeating call, so this relies on readyToSit() not staying true once
  // the customer is seated.
  if (readyToSit()) Sit();
  turnTowardsFacing();
}

void DigitalLab_customer::onTriggerEnter(GameObject& other) {
  if (!leaveAtExit(other)) return;
  if (_CustomerSpawner) _CustomerSpawner->DigitalLab_customer();
}

GameObject* DigitalLab_customer::tableHeadphone() const {
  DigitalLab_table* t = table.get();
  GameObject* holder = t ? t->table_holder.get() : nullptr;
  return holder && holder->childCount() > 0 ? holder->child(0) : nullptr;
}

void DigitalLab_customer::Sit() {
  DigitalLab_table* t = table.get();
  if (!t) return;
  setBool(anim_param::isWalking, false);
  takeSeat();
  // Stays as it is when there is no chair or its angle matches none of the four; a chair at 270
  // gives -90.
  int32_t facing = yRotationPos;
  if (t->chairTransform) {
    float a = t->chairTransform->rotation().eulerDegrees().y;
    if (sameAngle(a, 270)) facing = -90;
    else if (sameAngle(a, 0)) facing = 0;
    else if (sameAngle(a, 90)) facing = 90;
    else if (sameAngle(a, 180)) facing = 180;
  }
  faceChair(facing);
  invokeRepeating("Disscusion", 1, 1);
}

void DigitalLab_customer::Disscusion() {
  DigitalLab_table* t = table.get();
  // Returning here leaves the repeating call alive, so the customer asks again a second later.
  if (!t || !t->headphone) return;
  // Hidden but left in the holder, so DisscuionTime can find it again as the first child.
  if (GameObject* onTable = tableHeadphone()) onTable->setActive(false);
  if (GameObject* own = headphone.get()) own->setActive(true);
  setBool(anim_param::isEating, true);
  invoke("DisscuionTime", eatingTime);
  // Ends the polling, so the session is scheduled once per sitting.
  cancelInvoke("Disscusion");
}

void DigitalLab_customer::DisscuionTime() {
  setBool(anim_param::isEating, false);
  setBool(anim_param::isWalking, true);
  if (GameObject* onTable = tableHeadphone()) onTable->setActive(true);
  if (GameObject* own = headphone.get()) own->setActive(false);
  invoke("GotoExit", 1);
}

void DigitalLab_customer::GotoExit() { payAndLeave(); }

// ---- spawner -----------------------------------------------------------------------------------

void DigitalLab_Spawner::fields(FieldVisitor& v) {
  v("tablesCount", tablesCount);
  v("customerPrefab", customerPrefab, FieldRule::templ());
  v("spawnPos", spawnPos);
  v("exitTransform", exitTransform);
}

void DigitalLab_Spawner::methods(MethodTable<DigitalLab_Spawner>& m) {
  m("DigitalLab_customer", &DigitalLab_Spawner::DigitalLab_customer);
  m("Digitallab_secondspawner", &DigitalLab_Spawner::Digitallab_secondspawner);
  m("Digitallab_Customer", &DigitalLab_Spawner::Digitallab_Customer);
}

// Sends a customer even when the count is already 0, so departures are still replaced; the count
// only stops falling.
void DigitalLab_Spawner::DigitalLab_customer() {
  spawnFrom(customerPrefab.get());
  if (tablesCount > 0) --tablesCount;
  if (tablesCount == 0) cancelInvoke("DigitalLab_customer");
}

void DigitalLab_Spawner::Digitallab_secondspawner() { invokeRepeating("Digitallab_Customer", 1, 1); }

// Spawns before testing the count: 3 gives three customers and logs 3, 2, 1, while 0 still gives
// one and leaves the count at -1.
void DigitalLab_Spawner::Digitallab_Customer() {
  spawnFrom(customerPrefab.get());
  log().write("STRTTTTTTTT:" + std::to_string(tablesCount));
  // Stops once the count is used up; started with nothing left it would send a customer every
  // second forever into a lab that has no table for them.
  if (--tablesCount <= 0) cancelInvoke("Digitallab_Customer");
}

}  // namespace tt
