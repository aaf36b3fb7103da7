// Named animation parameters the game sets and the renderer reads.
#pragma once
#include <map>
#include <string>

#include "host/component.h"

namespace tt {

class Animator : public ComponentT<Animator> {
 public:
  static constexpr const char* kTypeName = "Animator";
  bool enabled = true;

  // Only the switch is visited; the named parameters are run-time state that a field visitor does
  // not see.
  void fields(FieldVisitor& v) override { v("enabled", enabled); }
  void setBool(const std::string& name, bool value) { bools_[name] = value; }
  bool getBool(const std::string& name) const;
  void setInteger(const std::string& name, int value) { ints_[name] = value; }
  int getInteger(const std::string& name) const;
  void setFloat(const std::string& name, float value) { floats_[name] = value; }
  float getFloat(const std::string& name) const;
  const std::map<std::string, bool>& bools() const { return bools_; }
  const std::map<std::string, int>& ints() const { return ints_; }

 private:
  // One map per value type, so a name set as a bool and as an int holds two independent values,
  // and reading it as a float still gives 0.
  std::map<std::string, bool> bools_;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
};

}  // namespace tt
