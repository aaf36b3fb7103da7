/*
 * Looks animation parameters up by name; one never set reads as false or zero, and the lookup adds
 * no entry for it.
 */
#include "host/animator.h"

namespace tt {

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

int Animator::getInteger(const std::string& name) const {
  auto it = ints_.find(name);
  return it != ints_.end() ? it->second : 0;
}

float Animator::getFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it != floats_.end() ? it->second : 0.0f;
}

}  // namespace tt
