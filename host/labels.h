// Values shown as text or as a fill: the wallet on screen, prices and counts in the world,
// progress rings.
#pragma once
#include <string>

#include "host/component.h"

namespace tt {

// Text drawn on the screen (the wallet).
class ScreenLabel : public ComponentT<ScreenLabel> {
 public:
  static constexpr const char* kTypeName = "ScreenLabel";
  std::string text;
  void fields(FieldVisitor& v) override { v("text", text); }
};

// Text shown in the world at the object (prices, passenger counts).
class WorldLabel : public ComponentT<WorldLabel> {
 public:
  static constexpr const char* kTypeName = "WorldLabel";
  std::string text;
  float size = 1;
  void fields(FieldVisitor& v) override {
    v("text", text);
    v("size", size);
  }
};

// A progress ring or bar; the amount is kept within 0..1.
class FillImage : public ComponentT<FillImage> {
 public:
  static constexpr const char* kTypeName = "FillImage";
  void fields(FieldVisitor& v) override { v("fillAmount", fill_); }
  float fillAmount() const { return fill_; }
  void setFillAmount(float f);

 private:
  float fill_ = 0;
};

}  // namespace tt
