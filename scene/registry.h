// Every component class a scene file may name, with a factory and its field list.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"

namespace tt {

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
};

class ComponentRegistry {
 public:
  // The engine's and the game's component classes.
  static const ComponentRegistry& standard();

  template <class T>
  void add() {
    types_.push_back({T::kTypeName, [] { return std::make_unique<T>(); }});
  }
  const ComponentType* find(std::string_view name) const;
  const std::vector<ComponentType>& types() const { return types_; }

 private:
  std::vector<ComponentType> types_;
};

// Tags the game compares, and "Untagged".
const std::vector<std::string>& knownTags();

// The known name closest to `name` (edit distance), or "" when none is close.
std::string nearestName(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace tt
