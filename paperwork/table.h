// The work table: piles up to 20 paper sheets, one a second, and hands them to the player standing
// in its volume; it also releases a loose sheet every 0.7 s that slides away until a "Table" volume
// catches it.
#pragma once
#include "host/component.h"
#include "host/fields.h"
#include "host/handles.h"
#include "host/physics.h"

namespace tt {

class Table : public ComponentT<Table> {
 public:
  static constexpr const char* kTypeName = "Table";
  static constexpr int kMaxPile = 20;  // sheets on the pile, and children a player may have
  static constexpr float kSheetRise = 0.1f;

  ObjectRef prefabcargo;          // pile sheet template; carries Paper in first_state
  ObjectRef initial_paper;        // loose sheet template; carries Tablepaper and a rigid body
  ObjectRef objectholder;         // the pile; its last child is the top sheet
  ObjectRef paperpos;             // release point of loose sheets
  bool isstart = false;           // the next pile sheet may be made
  bool initial_paperstrt = true;  // the next loose sheet may be released
  float cashYvalue = 0.1f;        // rise of the player's stack marker per sheet taken
  float addvalue = 0;             // height of the next pile sheet, in sheets
  ObjectRef playerother;          // the player last seen in the volume

  void fields(FieldVisitor& v) override {
    v("prefabcargo", prefabcargo, FieldRule::templ());
    v("initial_paper", initial_paper, FieldRule::templ());
    v("objectholder", objectholder);
    v("paperpos", paperpos);
    v("isstart", isstart);
    v("initial_paperstrt", initial_paperstrt);
    v("cashYvalue", cashYvalue);
    v("addvalue", addvalue);
    v("playerother", playerother);
  }
  static void methods(MethodTable<Table>& m) {
    m("Wait", &Table::Wait);
    m("Initialpaperwait", &Table::Initialpaperwait);
    m("Papermove", &Table::Papermove);
  }

  void start() override { isstart = true; }
  void fixedUpdate() override;
  void onTriggerStay(GameObject& other) override;

  void Wait();
  void Initialpaperwait();
  void Papermove();
};

// A loose sheet: slides against its forward axis at 1.3 units/s until it enters a "Table" volume.
class Tablepaper : public ComponentT<Tablepaper> {
 public:
  static constexpr const char* kTypeName = "Tablepaper";
  static constexpr float kSlideSpeed = 1.3f;

  Ref<RigidBody> rB;  // found before the first frame

  void start() override { rB = getComponent<RigidBody>(); }
  void update() override;
  void onTriggerEnter(GameObject& other) override;
};

}  // namespace tt
