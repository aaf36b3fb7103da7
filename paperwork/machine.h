// The paper machine: every child beyond the fifth is stock; after 5 s, then every 2 s, one unit
// becomes a finished product at the output point.
#pragma once
#include <cstdint>
#include <string>

#include "host/component.h"
#include "host/fields.h"
#include "host/handles.h"

namespace tt {

// A sheet of paper: on a work table (first_state) or a finished product (third_state).
class Paper : public ComponentT<Paper> {
 public:
  static constexpr const char* kTypeName = "Paper";
  enum paperstate : int32_t { first_state = 0, second_state = 1, third_state = 2 };

  paperstate pt = first_state;

  void fields(FieldVisitor& v) override { v("pt", pt); }
};

class Machine : public ComponentT<Machine> {
 public:
  static constexpr const char* kTypeName = "Machine";
  // The first five children are the machine itself; the rest is stock.
  static constexpr int kFrameChildren = 5;

  ObjectRef machineholder;         // lowered by paperY per product
  bool istimeover = false;         // the wait before the next product is over
  ObjectRef finalcouries;          // template of a product; carries Paper
  ObjectRef finalcouriesposition;  // output point, parent of every product
  std::string newmaterial;         // surface material name, for the renderer only
  float paperY = 0.1f;

  void fields(FieldVisitor& v) override {
    v("machineholder", machineholder);
    v("istimeover", istimeover);
    v("finalcouries", finalcouries, FieldRule::templ());
    v("finalcouriesposition", finalcouriesposition);
    v("newmaterial", newmaterial);
    v("paperY", paperY);
  }
  static void methods(MethodTable<Machine>& m) { m("Waittimer", &Machine::Waittimer); }

  void start() override;
  void fixedUpdate() override;
  void Waittimer();
};

}  // namespace tt
