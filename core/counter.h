// The receipt counter: a stock of receipts on `tableholder` and the flag that the player is there.
// Hand-over (done by the customers): Recipt(), then take child 0 of tableholder, the oldest.
#pragma once
#include "host/component.h"

namespace tt {

class Counter : public ComponentT<Counter> {
 public:
  static constexpr const char* kTypeName = "Counter";

  ObjectRef receipt;      // template cloned per customer
  ObjectRef tableholder;  // waiting receipts are its children, oldest first
  bool isplayerStay = false;

  void fields(FieldVisitor& v) override {
    v("receipt", receipt, FieldRule::templ());
    v("tableholder", tableholder);
    v("isplayerStay", isplayerStay);
  }
  static void methods(MethodTable<Counter>& m) { m("Recipt", &Counter::Recipt); }

  // Adds one receipt as the last child of tableholder.
  void Recipt();

  void start() override;
};

}  // namespace tt
