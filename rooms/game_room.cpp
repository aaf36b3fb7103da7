/*
 * Takes a customer from the counter queue to a game table, runs the game for eatingTime seconds
 * and sends the customer out. The inherited queue code reserves the table and hands over its fill
 * image; on arrival update() calls Sit(), which starts the animation, the screen's pictures and
 * the timers. EatingTime() ends the animation and goes straight on to GotoExit(), which pays and
 * releases the table. Successive customers share the table's one fill image, so fill and unfill
 * settle who may draw on it.
 */
#include "rooms/game_room.h"

#include "core/animation_names.h"
#include "core/tags.h"
#include "host/services.h"

namespace tt {

// ---- table -------------------------------------------------------------------------------------

void Customertable2::fields(FieldVisitor& v) {
  v("orderedFoodName", orderedFoodName);
  v("isFoodDelivered", isFoodDelivered);
  v("isFull", isFull);
  v("isCustomerSit", isCustomerSit);
  v("chairTransform", chairTransform);
  v("fillimg", fillimg);
  v("_Customer", _Customer);
}

void Customertable2::onTriggerEnter(GameObject& other) {
  if (other.tag == tags::Food) isFoodDelivered = true;
}

// payAndLeave() calls release() on the concrete table type, so this version hides the base's and
// has to call it itself.
void Customertable2::release() {
  isFoodDelivered = false;
  RoomSeat::release();
  orderedFoodName = "None";
}

// ---- screen ------------------------------------------------------------------------------------

void SpriteChange::methods(MethodTable<SpriteChange>& m) {
  m("Gamingsprite", &SpriteChange::Gamingsprite);
  m("Gamingsprite2", &SpriteChange::Gamingsprite2);
  m("Gamingsprite3", &SpriteChange::Gamingsprite3);
  m("GamingShutdown", &SpriteChange::GamingShutdown);
}

// An index that matches no picture hides them all, which is how GamingShutdown() uses -1.
void SpriteChange::showOnly(int index) {
  for (int i = 0; i < int(gamingsprite.size()); ++i)
    if (GameObject* g = gamingsprite[i].get()) g->setActive(i == index);
}

void SpriteChange::Gamingsprite() {
  showOnly(0);
  invoke("Gamingsprite2", 2);
}

void SpriteChange::Gamingsprite2() {
  showOnly(1);
  invoke("Gamingsprite3", 2);
}

void SpriteChange::Gamingsprite3() { showOnly(2); }

void SpriteChange::GamingShutdown() { showOnly(-1); }

// ---- customer ----------------------------------------------------------------------------------

void customerRoom2::fields(FieldVisitor& v) {
  v("anim", anim);
  v("eatingTime", eatingTime, kDurationRange);
  v("exitTransform", exitTransform);
  v("food", food);
  v("moneyPrefab", moneyPrefab, FieldRule::templ());
  v("agentwait", agentwait);
  v("fill", fill);
  v("unfill", unfill);
  v("counterother", counterother);
  v("fillimgamount", fillimgamount);
  v("cs", cs);
}

void customerRoom2::methods(MethodTable<customerRoom2>& m) {
  m("Stepforward", &customerRoom2::Stepforward);
  m("Reciptrecieve", &customerRoom2::Reciptrecieve);
  m("TakeTable", &customerRoom2::TakeTable);
  m("Sit", &customerRoom2::Sit);
  m("fillimg", &customerRoom2::fillimg);
  m("EatingTime", &customerRoom2::EatingTime);
  m("GotoExit", &customerRoom2::GotoExit);
}

void customerRoom2::start() {
  unfill = false;
  findPartners();
}

void customerRoom2::update() {
  if (agentwait && readyToSit()) Sit();
  if (fill) showFill();
  // Held at 0 while the table waits for its next player; once someone else sits there the
  // fill image is theirs.
  if (unfill) {
    // A customer walking out still holds its table and the shared image, so it checks every frame
    // whether a successor has sat down. An empty seat or a vanished table still lets it clear the
    // image.
    Customertable2* t = table.get();
    FillImage* img = Fillimg.get();
    if (img && !(t && t->_Customer && t->_Customer.get() != this)) img->setFillAmount(0);
  }
  turnTowardsFacing();
}

void customerRoom2::onTriggerEnter(GameObject& other) {
  if (other.tag == tags::ExitPoint) {
    // True only once per customer, so repeated reports of the same exit bring a single
    // replacement.
    if (!leaveAtExit(other)) return;
    log().write("Count");
    if (_CustomerSpawner) _CustomerSpawner->Customer();
    return;
  }
  if (other.tag == tags::Counter) reachCounter(other);
}

namespace {
struct GameBool {
  const char* tag;
  const char* param;
};
// Sit() looks up the table's tag here and EatingTime() clears every param listed, so a further
// game needs just one more row.
constexpr GameBool kGames[] = {{tags::CarGame, anim_param::Playing},
                               {tags::DancingGame, anim_param::Dancing},
                               {tags::HitGame, anim_param::Hit},
                               {tags::TableGame, anim_param::TableGame}};
}  // namespace

void customerRoom2::Sit() {
  Customertable2* t = table.get();
  if (!t) return;
  const std::string& gameTag = t->gameObject().tag;
  // Used when the table's tag matches no game: isWalking is then set to false. A match replaces
  // both values, so a table tagged DancingGame sets Dancing to true and leaves isWalking as it
  // was.
  const char* param = anim_param::isWalking;
  bool value = false;
  for (const GameBool& g : kGames)
    if (gameTag == g.tag) {
      param = g.param;
      value = true;
    }
  setBool(param, value);
  // Records this customer as the table's _Customer, which makes the previous player stop resetting
  // the fill image before this one starts to fill it.
  takeSeat();
  if (auto* screen = t->getComponent<SpriteChange>()) screen->Gamingsprite();
  faceChair(facingOfChair(*t));
  fill = true;
  invokeRepeating("fillimg", 0, 1);
  invoke("EatingTime", eatingTime);
}

void customerRoom2::EatingTime() {
  setBool(anim_param::isWalking, true);
  // The game played was not stored, so all the flags are cleared instead of one.
  for (const GameBool& g : kGames) setBool(g.param, false);
  GotoExit();
}

void customerRoom2::GotoExit() {
  // fill has to go off here, or this customer would go on drawing its finished amount over the
  // next player's progress while it walks out.
  fill = false;
  unfill = true;
  Customertable2* t = table.get();
  SpriteChange* screen = t ? t->getComponent<SpriteChange>() : nullptr;
  payAndLeave();
  if (screen) screen->GamingShutdown();
}

// ---- spawner -----------------------------------------------------------------------------------

void CustomersSpawner2::fields(FieldVisitor& v) {
  v("tablesCount", tablesCount);
  v("customerPrefab", customerPrefab, FieldRule::templ());
  v("spawnPos", spawnPos);
  v("exitTransform", exitTransform);
  v("path", path);
}

void CustomersSpawner2::Customer() {
  // With no prefab there is nothing to draw, and the count is left untouched. With three prefabs
  // the draw below gives index 0, 1 or 2.
  if (customerPrefab.empty()) return;
  const GameObject* templ = customerPrefab[random().range(0, int32_t(customerPrefab.size()))].get();
  customerRoom2* c = spawnFrom(templ);
  followPath(c, path);
  countDown("Customer");
}

}  // namespace tt
