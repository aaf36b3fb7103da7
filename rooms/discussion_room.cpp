/*
 * Takes a customer from the counter queue to a seat, through a dance started together with a
 * partner, and out again. The inherited queue code reserves the seat and sets agentwait; update()
 * then waits for arrival and calls Sit(), which enters the customer in the sofa's list. The sofa's
 * repeating check calls Disscusion() on two customers at a time, and timers lead on through
 * DisscuionTime() to GotoExit(). At the exit volume the spawner is asked for a replacement.
 */
#include "rooms/discussion_room.h"

#include "core/animation_names.h"
#include "core/tags.h"
#include "host/services.h"

namespace tt {

// ---- seat and sofa -----------------------------------------------------------------------------

void Disscusion_table::fields(FieldVisitor& v) {
  v("chairTransform", chairTransform);
  v("_Customer", _Customer);
  v("isFull", isFull);
  v("isCustomerSit", isCustomerSit);
}

void Disscusion_Sofa::start() { invokeRepeating("checksofafill", 0.1, 0.5); }

// Starts the seated customers two by two. Should a third have sat down before the check, the
// first two start and the third waits for the next partner instead of stalling the sofa.
void Disscusion_Sofa::checksofafill() {
  if (counter < 2) return;
  // Customers destroyed since they sat down leave empty references. With counter at 2 and one of
  // the two gone, the list shrinks to 1, the loop is skipped and counter drops to 1 below.
  std::erase_if(customerlist, [](const ObjectRef& r) { return !r; });
  while (counter >= 2 && customerlist.size() >= 2) {
    for (int i = 0; i < 2; ++i)
      if (auto* c = customerlist[i]->getComponent<Disscusion_customer>()) c->Disscusion();
    customerlist.erase(customerlist.begin(), customerlist.begin() + 2);
    counter -= 2;
  }
  counter = int32_t(customerlist.size());
}

// ---- customer ----------------------------------------------------------------------------------

void Disscusion_customer::fields(FieldVisitor& v) {
  v("tables", tables);
  v("anim", anim);
  v("eatingTime", eatingTime, kDurationRange);
  v("exitTransform", exitTransform);
  v("counterother", counterother);
  v("moneyPrefab", moneyPrefab, FieldRule::templ());
  v("agentwait", agentwait);
  v("filled", filled);
  v("sofa", sofa);
  v("Fillimg", Fillimg);
  v("fillimgamount", fillimgamount);
  v("fillimgobject", fillimgobject);
}

// The timers name their methods by these strings, so the spelling here and in each invoke() call
// has to stay identical.
void Disscusion_customer::methods(MethodTable<Disscusion_customer>& m) {
  m("Stepforward", &Disscusion_customer::Stepforward);
  m("Reciptrecieve", &Disscusion_customer::Reciptrecieve);
  m("TakeTable", &Disscusion_customer::TakeTable);
  m("Sit", &Disscusion_customer::Sit);
  m("Disscusion", &Disscusion_customer::Disscusion);
  m("fillimg", &Disscusion_customer::fillimg);
  m("DisscuionTime", &Disscusion_customer::DisscuionTime);
  m("GotoExit", &Disscusion_customer::GotoExit);
}

void Disscusion_customer::start() {
  findPartners();
  sofa = world().findFirstInScene<Disscusion_Sofa>();
}

void Disscusion_customer::update() {
  // agentwait stays set after sitting down; readyToSit() prevents a second Sit(), first through
  // isCustomerSit and later, once the customer has got up, through left_.
  if (agentwait && readyToSit()) Sit();
  if (filled) showFill();
  // Seen from the side the fill image would be edge-on; these two headings turn it to the camera.
  float heading = gameObject().rotation().eulerDegrees().y;
  if (GameObject* f = fillimgobject.get(); f && (sameAngle(heading, 270) || sameAngle(heading, 90)))
    f->setRotation(Quat::euler({0, 180, 0}));
  turnTowardsFacing();
}

void Disscusion_customer::onTriggerEnter(GameObject& other) {
  if (other.tag == tags::ExitPoint) {
    if (leaveAtExit(other) && _CustomerSpawner) _CustomerSpawner->Disscusion_customer();
    return;
  }
  if (other.tag == tags::Counter) reachCounter(other);
}

void Disscusion_customer::Sit() {
  Disscusion_table* t = table.get();
  // takeSeat() uses the table without a check of its own, so a vanished table has to end the call
  // here.
  if (!t) return;
  setBool(anim_param::Idle, true);
  takeSeat();
  if (Disscusion_Sofa* s = sofa.get()) {
    s->counter += 1;
    s->customerlist.push_back(object());
  }
  faceChair(facingOfChair(*t));
}

void Disscusion_customer::Disscusion() {
  setBool(anim_param::Idle, false);
  // Draws 1 or 2, as the upper bound is excluded; 0 ends the dance in DisscuionTime().
  if (anim) anim->setInteger(anim_param::Dance, random().range(1, 3));
  rotationSpeed = kSeatTurnSpeed;
  filled = true;
  if (GameObject* f = fillimgobject.get()) f->setActive(true);
  // The first tick comes at once: with an eatingTime of 10 the amount is 1 at 0 s and 10 at 9 s,
  // and the next tick cancels the repetition.
  invokeRepeating("fillimg", 0, 1);
  invoke("DisscuionTime", eatingTime);
}

void Disscusion_customer::DisscuionTime() {
  if (anim) anim->setInteger(anim_param::Dance, 0);
  invoke("GotoExit", 1);
  if (GameObject* f = fillimgobject.get()) f->setActive(false);
}

void Disscusion_customer::GotoExit() { payAndLeave(); }

// ---- spawner -----------------------------------------------------------------------------------

void Disscusion_spawner::fields(FieldVisitor& v) {
  v("tablesCount", tablesCount);
  v("customerPrefab", customerPrefab, FieldRule::templ());
  v("spawnPos", spawnPos);
  v("exitTransform", exitTransform);
  v("path", path);
}

void Disscusion_spawner::Disscusion_customer() {
  followPath(spawnFrom(customerPrefab.get()), path);
  // The same string is the wave method in kDiscussionSpawner and the name registered in methods(),
  // so a rename has to change all three.
  countDown("Disscusion_customer");
}

}  // namespace tt
