// Scene values of the front ends' newcomer guide (an arrow to the next step).
#pragma once
#include <cstdint>

#include "host/component.h"

namespace tt {

// The guide stops showing once this many things are bought: a newcomer's aid, not a nag.
class GuideSettings : public ComponentT<GuideSettings> {
 public:
  static constexpr const char* kTypeName = "GuideSettings";
  int32_t hideAfterPurchases = 3;
  void fields(FieldVisitor& v) override { v("hideAfterPurchases", hideAfterPurchases); }
};

}  // namespace tt
