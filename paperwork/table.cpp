#include "paperwork/table.h"

#include "core/tags.h"
#include "host/object.h"
#include "host/world.h"
#include "paperwork/machine.h"

namespace tt {

namespace {

bool isTakeable(const GameObject* sheet) {
  const Paper* p = sheet ? sheet->getComponent<Paper>() : nullptr;
  return p && p->pt == Paper::first_state;
}

}  // namespace

void Table::fixedUpdate() {
  GameObject* pile = objectholder.get();
  if (!pile) return;

  // Loose sheets pause while the pile is full.
  if (initial_paperstrt && pile->childCount() < kMaxPile && initial_paper) {
    invoke("Initialpaperwait", 0.7);
    Vec3 at = paperpos ? paperpos->localPosition() : Vec3{};
    world().clone(*initial_paper.get(), at, Quat::identity());
    initial_paperstrt = false;
  }

  if (isstart && pile->childCount() < kMaxPile && prefabcargo) {
    invoke("Wait", 1.0);
    Vec3 at = pile->localPosition();
    at.y += addvalue * kSheetRise;
    GameObject& sheet = world().clone(*prefabcargo.get(), at, Quat::identity());
    sheet.setParent(pile, true);
    isstart = false;
  }
}

void Table::onTriggerStay(GameObject& other) {
  if (other.tag != tags::Player) return;
  playerother = &other;
  GameObject* pile = objectholder.get();
  if (!pile || pile->childCount() < 1) return;
  // Checked again when the move runs: pile and player may change in the meantime.
  if (isTakeable(pile->child(pile->childCount() - 1)) && other.childCount() < kMaxPile) invoke("Papermove", 0.1);
}

void Table::Wait() {
  isstart = true;
  addvalue += 1;
}

void Table::Initialpaperwait() { initial_paperstrt = true; }

void Table::Papermove() {
  GameObject* pile = objectholder.get();
  GameObject* player = playerother.get();
  if (!pile || !player) return;  // the player may have gone since the move was scheduled
  int n = pile->childCount();

  // The marker and every carried sheet stand upright again, whether or not a sheet moves.
  for (int i = 1; i < player->childCount(); ++i)
    if (GameObject* c = player->child(i)) c->setLocalRotation(Quat::identity());

  GameObject* marker = player->child(1);
  if (n == 0 || !marker) return;
  GameObject* top = pile->child(n - 1);
  if (!isTakeable(top) || player->childCount() >= kMaxPile) return;

  top->setParent(player, true);
  top->setLocalPosition(marker->localPosition());
  top->setLocalRotation(Quat::identity());

  Vec3 m = marker->position();
  m.y += cashYvalue;
  marker->setPosition(m);

  if (addvalue > 0) addvalue -= 1;
}

void Tablepaper::update() {
  if (RigidBody* body = rB.get()) body->velocity = gameObject().forward() * -kSlideSpeed;
}

void Tablepaper::onTriggerEnter(GameObject& other) {
  if (other.tag == tags::Table) world().destroy(&gameObject());
}

}  // namespace tt
