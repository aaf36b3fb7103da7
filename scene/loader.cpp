/*
 * Turns scene JSON into live objects in a World, in two passes. The first pass walks the templates
 * and then the objects, creating each object with its components and plain field values, and
 * queues every reference as text. The second pass resolves the queue once all names exist, so a
 * reference may point forward, or from one section to the other. Problems in content are collected
 * rather than thrown, so one load can report many of them. A single error is enough to have the
 * new root objects destroyed before the batch ends.
 */
#include "scene/loader.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/world.h"
#include "scene/registry.h"

namespace tt {

using nlohmann::json;

namespace {

// Supplies the "found ..." half of a message. A string is quoted but cut to its first 40 bytes, so
// a long value can't flood the error text.
std::string jsonTypeName(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "the string \"" + j.get<std::string>().substr(0, 40) + "\"";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "something else";
  }
}

// Supplies the "expected ..." half of a message, worded to follow both "expected" and "expected an
// array of".
std::string expectedFor(const FieldInfo& info) {
  switch (info.kind) {
    case FieldKind::Int: return "an integer";
    case FieldKind::Float: return "a number";
    case FieldKind::Bool: return "true or false";
    case FieldKind::String: return "a string";
    case FieldKind::Vec3: return "an array of 3 numbers";
    case FieldKind::Object: return "a path to an object or template (\"/A/B\", \"./B\", \"@T\")";
    case FieldKind::Component:
      return std::string("a path to a ") + info.componentType + " (\"/A/B\" or \"/A/B#" + info.componentType + "\")";
    case FieldKind::Clip: return "a clip name";
  }
  // Reached only by a kind outside the enum's listed values; it gives every path a return value.
  return "?";
}

// 2147483647, 0.25, 1e+09: short and exact enough for a message.
std::string number(double d) {
  // Whole numbers below 1e15 have at most 15 digits and a sign, so they fit the buffer. They take
  // the first form because %g keeps six digits and would show 2147483647 as 2.14748e+09.
  char buf[32];
  if (std::floor(d) == d && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d);
  else std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}

// "" when the field takes any value; otherwise what the game can run, for the message.
std::string outOfRange(const FieldInfo& info, double d) {
  // Both limits are inclusive: with a rule of 0 to 10, the value 10 passes and 10.5 gives the
  // message.
  const FieldRule& r = info.rule;
  if (!r.bounded || (d >= r.min && d <= r.max)) return "";
  return std::string(info.name) + " must be from " + number(r.min) + " to " + number(r.max) + " (found " + number(d) +
         ")";
}

// A reference waiting for the second pass. It keeps the JSON path for messages, the owner from
// which "./" and "../" start, and the slot and element to fill in later.
struct PendingRef {
  std::string where;
  GameObject* owner;
  Component* comp;  // field storage lives in here
  FieldSlot slot;
  size_t element;
  std::string text;
};

// Holds the state of a single load. finish() moves the error list out, so a Loader is made for one
// run() and then dropped.
class Loader {
 public:
  Loader(World& w, std::string file) : world_(w), file_(std::move(file)) {}

  // Text that can't be parsed, or a root that isn't an object, ends the run before the world is
  // touched. Later errors are only recorded and the walk goes on, to find as many as possible in
  // one go.
  SceneLoadResult run(const std::string& text) {
    json root;
    try {
      root = json::parse(text);
    } catch (const json::parse_error& e) {
      error("", "not valid JSON: " + lineColumn(text, e.byte) + ": " + shortMessage(e.what()));
      return finish();
    } catch (const json::exception& e) {
      // A number too large for a double, and the like: the text is JSON, its values are not usable.
      error("", std::string("not usable JSON: ") + e.what());
      return finish();
    }
    if (!root.is_object()) {
      error("", "expected an object with \"objects\" and \"templates\", found " + jsonTypeName(root));
      return finish();
    }
    // An unknown section doesn't stop the walk, but its error makes the whole load fail at the
    // end. "$schema" and "comment" are accepted and ignored.
    for (auto& [key, value] : root.items()) {
      if (key != "objects" && key != "templates" && key != "$schema" && key != "comment")
        error("/" + key,
              "unknown section; expected \"objects\" or \"templates\"" + suggest(key, {"objects", "templates"}));
    }
    {
      World::Batch batch(world_);  // no hooks until every field and reference is in place
      for (const char* section : {"templates", "objects"}) {
        if (!root.contains(section)) continue;
        const json& list = root[section];
        std::string where = std::string("/") + section;
        if (!list.is_array()) {
          error(where, "expected an array of objects, found " + jsonTypeName(list));
          continue;
        }
        bool templ = std::string(section) == "templates";
        for (size_t i = 0; i < list.size(); ++i) buildObject(list[i], where + "/" + std::to_string(i), nullptr, templ);
      }
      // This must follow both sections, since a path can name an object built last. It also stays
      // inside the batch's scope, so that hooks don't meet an unset reference or an object about
      // to be removed.
      resolveReferences();
      // created_ lists root objects in order of creation, so the walk below removes the newest
      // first and skips a handle that no longer leads to an object.
      if (!errors_.empty()) {
        // Nothing half-built stays behind.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
          if (GameObject* o = it->get()) world_.destroy(o);
      }
    }
    return finish();
  }

 private:
  // The counts are not reset after a failure: they then tell how many objects were built before
  // the removal.
  SceneLoadResult finish() {
    SceneLoadResult r;
    r.errors = std::move(errors_);
    r.objects = objects_;
    r.templates = templates_;
    return r;
  }

  // The parser's text starts with an exception id and its own position. Cutting up to "syntax
  // error" avoids giving the position twice; a text without those words is kept whole.
  static std::string shortMessage(const std::string& what) {
    auto pos = what.find("syntax error");
    return pos == std::string::npos ? what : what.substr(pos);
  }

  static std::string lineColumn(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < text.size() && i + 1 < byte; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
  }

  // Returns "" when no name is close, so callers can append the result without a test.
  static std::string suggest(const std::string& name, const std::vector<std::string>& known) {
    std::string n = nearestName(name, known);
    return n.empty() ? "" : "; did you mean \"" + n + "\"?";
  }

  // Stops storing at 500 messages, which bounds memory for a badly broken file. The list is then
  // far from empty, so the load still counts as failed. An empty path stands for the document root
  // and is shown as "/".
  void error(const std::string& where, const std::string& message) {
    if (errors_.size() < 500) errors_.push_back({file_, where.empty() ? "/" : where, message});
  }

  // Writes to `out` only after all three numbers pass, so a failed read leaves the old value
  // whole. Integers are accepted too; each number may be at most 1e7 in size, either way from 0.
  bool readVec3(const json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    float v[3];
    for (int i = 0; i < 3; ++i) {
      if (!j[i].is_number()) return false;
      double d = j[i].get<double>();
      if (!std::isfinite(d) || std::fabs(d) > 1e7) return false;
      v[i] = float(d);
    }
    out = {v[0], v[1], v[2]};
    return true;
  }

  // Deeper nesting than any scene needs; the limit keeps a hostile file from exhausting the stack.
  static constexpr int kMaxDepth = 64;

  // Builds one object, then its components, then its children by recursion. Roots have depth 0, so
  // depth 64 is still built and depth 65 is reported. After a bad property the object is still
  // created and read to the end, so that errors further down are found as well.
  void buildObject(const json& j, const std::string& where, GameObject* parent, bool templ, int depth = 0) {
    if (depth > kMaxDepth) {
      error(where, "children nested more than " + std::to_string(kMaxDepth) + " levels deep");
      return;
    }
    if (!j.is_object()) {
      error(where, "expected an object, found " + jsonTypeName(j));
      return;
    }
    static const std::vector<std::string> keys = {"name",  "tag",        "active",   "position", "rotation",
                                                  "scale", "components", "children", "comment"};
    for (auto& [key, value] : j.items())
      if (std::find(keys.begin(), keys.end(), key) == keys.end())
        error(where + "/" + key, "unknown object property" + suggest(key, keys));

    std::string name;
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
      error(where + "/name", "expected a non-empty name, found " +
                                 (j.contains("name") ? jsonTypeName(j["name"]) : std::string("nothing")));
      name = "?";
    } else {
      name = j["name"].get<std::string>();
      // These names would clash with the path syntax: '/' separates steps, '#' starts a type, '@'
      // selects the templates, and "." and ".." are steps of their own.
      if (name.find('/') != std::string::npos || name.find('#') != std::string::npos || name[0] == '@' || name == "." ||
          name == "..")
        error(where + "/name", "a name cannot contain '/' or '#', start with '@' or be \".\" or \"..\"");
    }
    // Only a root of the templates section is made with createTemplate; what lies below it is
    // created as a child of its parent. The count therefore asks the finished object whether it is
    // a template.
    GameObject& o = templ && !parent ? world_.createTemplate(name) : world_.createObject(name, parent);
    if (!parent) created_.push_back(o.ref());
    (o.isTemplate() ? templates_ : objects_)++;

    if (j.contains("tag")) {
      const json& t = j["tag"];
      if (!t.is_string()) {
        error(where + "/tag", "expected a tag string, found " + jsonTypeName(t));
      } else {
        std::string tag = t.get<std::string>();
        const auto& tags = knownTags();
        // The tag is stored even when unknown, which does no harm because the error already dooms
        // the load.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
          error(where + "/tag", "unknown tag \"" + tag + "\"" + suggest(tag, tags));
        o.tag = tag;
      }
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean())
        error(where + "/active", "expected true or false, found " + jsonTypeName(j["active"]));
      else o.setActive(j["active"].get<bool>());
    }
    // Shared by the three reads below. Each setter runs only after a successful read, so a value
    // left from the property before is never applied.
    Vec3 v;
    if (j.contains("position")) {
      if (readVec3(j["position"], v)) o.setLocalPosition(v);
      else error(where + "/position", "expected an array of 3 finite numbers, found " + jsonTypeName(j["position"]));
    }
    if (j.contains("rotation")) {
      if (readVec3(j["rotation"], v)) o.setLocalRotation(Quat::euler(v));
      else error(where + "/rotation", "expected an array of 3 angles in degrees, found " + jsonTypeName(j["rotation"]));
    }
    if (j.contains("scale")) {
      if (readVec3(j["scale"], v)) o.setLocalScale(v);
      else error(where + "/scale", "expected an array of 3 finite numbers, found " + jsonTypeName(j["scale"]));
    }
    if (j.contains("components")) {
      const json& comps = j["components"];
      if (!comps.is_array()) {
        error(where + "/components", "expected an array, found " + jsonTypeName(comps));
      } else {
        for (size_t i = 0; i < comps.size(); ++i)
          buildComponent(comps[i], where + "/components/" + std::to_string(i), o);
      }
    }
    if (j.contains("children")) {
      const json& kids = j["children"];
      if (!kids.is_array()) {
        error(where + "/children", "expected an array, found " + jsonTypeName(kids));
      } else {
        for (size_t i = 0; i < kids.size(); ++i)
          buildObject(kids[i], where + "/children/" + std::to_string(i), &o, templ, depth + 1);
      }
    }
  }

  // Flattens a component's fields into a list that can be searched by name. The slots lead into
  // that component's own storage, so they are of use only while it lives.
  struct Collect : FieldVisitor {
    std::vector<FieldSlot> slots;
    void visit(const FieldSlot& s) override { slots.push_back(s); }
  };

  // Without a known type there is no field list to check against, so the component is skipped and
  // its other keys go unreported.
  void buildComponent(const json& j, const std::string& where, GameObject& o) {
    if (!j.is_object()) {
      error(where, "expected a component object with a \"type\", found " + jsonTypeName(j));
      return;
    }
    if (!j.contains("type") || !j["type"].is_string()) {
      error(where + "/type", "expected the component's type name");
      return;
    }
    std::string type = j["type"].get<std::string>();
    const auto& reg = ComponentRegistry::standard();
    const ComponentType* ct = reg.find(type);
    if (!ct) {
      std::vector<std::string> names;
      for (auto& t : reg.types()) names.push_back(t.name);
      error(where + "/type", "unknown component type \"" + type + "\"" + suggest(type, names));
      return;
    }
    // The component joins the object before its fields are read, because the slots must refer to
    // the instance that stays in the world. Fields the file doesn't name keep the values the
    // factory gave them.
    Component& c = world_.addComponent(o, ct->make());
    Collect fields;
    c.fields(fields);
    std::vector<std::string> names;
    for (auto& s : fields.slots) names.push_back(s.info.name);
    for (auto& [key, value] : j.items()) {
      if (key == "type" || key == "comment") continue;
      std::string fw = where + "/" + key;
      // Names must match exactly, including case; a near miss only yields a suggestion.
      auto it = std::find_if(fields.slots.begin(), fields.slots.end(),
                             [&k = key](const FieldSlot& s) { return k == s.info.name; });
      if (it == fields.slots.end()) {
        error(fw, "unknown field of " + type + suggest(key, names));
        continue;
      }
      setField(*it, value, fw, o, c);
    }
  }

  // Splits lists from single values. A single value is handled as element 0, so both kinds share
  // the checks in setElement.
  void setField(const FieldSlot& slot, const json& value, const std::string& where, GameObject& o, Component& c) {
    if (slot.info.list) {
      if (!value.is_array()) {
        error(where, "expected an array of " + expectedFor(slot.info) + ", found " + jsonTypeName(value));
        return;
      }
      // Checked before the resize, so an oversized array is refused before any storage is made for
      // it.
      if (value.size() > 100000) {
        error(where, "list too long");
        return;
      }
      // The list gets its final size before any element is written, since setElement fetches the
      // address of an element that must already exist. An empty array resizes it to 0.
      slot.resize(value.size());
      for (size_t i = 0; i < value.size(); ++i) setElement(slot, i, value[i], where + "/" + std::to_string(i), o, c);
    } else {
      setElement(slot, 0, value, where, o, c);
    }
  }

  // Checks one value and stores it. Each failing branch returns before its write, so the element
  // keeps what it held.
  void setElement(const FieldSlot& slot, size_t i, const json& v, const std::string& where, GameObject& o,
                  Component& c) {
    // An untyped address: the casts below are right only if the slot's kind agrees with the real
    // type of the field.
    void* p = slot.at(i);
    auto wrong = [&] { error(where, "expected " + expectedFor(slot.info) + ", found " + jsonTypeName(v)); };
    switch (slot.info.kind) {
      case FieldKind::Int: {
        // A float without a fraction passes as an integer: 3.0 is stored as 3, while 3.5 is
        // refused.
        if (!v.is_number_integer() && !(v.is_number_float() && std::floor(v.get<double>()) == v.get<double>()))
          return wrong();
        double d = v.get<double>();
        // Must come before the cast, because converting a double outside the int32 range is
        // undefined behaviour. A double holds every 32-bit integer exactly, so the comparison and
        // the cast lose nothing.
        if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()) {
          error(where, "integer out of the 32-bit range");
          return;
        }
        if (std::string why = outOfRange(slot.info, d); !why.empty()) return error(where, why);
        *static_cast<int32_t*>(p) = int32_t(d);
        return;
      }
      case FieldKind::Float: {
        if (!v.is_number()) return wrong();
        double d = v.get<double>();
        // The field's own rule goes first, so a bounded field names its limits in the message. The
        // next check serves fields without a rule: 1e39 is finite as a double but would not fit a
        // float.
        if (std::string why = outOfRange(slot.info, d); !why.empty()) return error(where, why);
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return error(where, "a number too large for a 32-bit float");
        *static_cast<float*>(p) = float(d);
        return;
      }
      case FieldKind::Bool:
        if (!v.is_boolean()) return wrong();
        *static_cast<bool*>(p) = v.get<bool>();
        return;
      case FieldKind::String: {
        if (!v.is_string()) return wrong();
        std::string text = v.get<std::string>();
        // Only fields with a list of choices are restricted; the others take any string, even an
        // empty one.
        if (const auto* choices = slot.info.choices;
            choices && std::find(choices->begin(), choices->end(), text) == choices->end()) {
          error(where, "unknown " + std::string(slot.info.name) + " \"" + text + "\"" + suggest(text, *choices));
          return;
        }
        *static_cast<std::string*>(p) = std::move(text);
        return;
      }
      case FieldKind::Vec3:
        // Reads straight into the field, which works because readVec3 leaves its target alone on
        // failure.
        if (!readVec3(v, *static_cast<Vec3*>(p))) return wrong();
        return;
      // Stores the name only; whether such a clip exists isn't checked here.
      case FieldKind::Clip:
        if (!v.is_string()) return wrong();
        static_cast<AudioClip*>(p)->name = v.get<std::string>();
        return;
      case FieldKind::Object:
      case FieldKind::Component:
        if (v.is_null()) return;  // left unset on purpose
        if (!v.is_string() || v.get<std::string>().empty()) return wrong();
        // The target may not be built yet, so only the text is kept. The element index goes with
        // it, so that each entry of a list is resolved by itself.
        refs_.push_back({where, &o, &c, slot, i, v.get<std::string>()});
        return;
    }
  }

  // The one child of `level` named `part`; a missing name gets the nearest sibling's name as a
  // suggestion, and a name two siblings share is an error (the reference could mean either).
  GameObject* childNamed(const std::vector<ObjectId>& level, std::string_view part, const std::string& under,
                         std::string& why) {
    GameObject* found = nullptr;
    std::vector<std::string> names;
    for (ObjectId id : level) {
      GameObject* ch = world_.get(id);
      if (!ch) continue;
      names.push_back(ch->name);
      if (ch->name != part) continue;
      if (found) {
        why = under + " has two children named \"" + std::string(part) + "\"; give them different names";
        return nullptr;
      }
      found = ch;
    }
    if (!found) why = under + " has no child \"" + std::string(part) + "\"" + suggest(std::string(part), names);
    return found;
  }

  // Walks a path one step at a time. `cur` is null until the first name of an absolute or template
  // path is found; a relative path starts at `from`. From /Town/Line1/Stop0, "../Stop1" goes up to
  // Line1 and then down to its child Stop1. On failure it returns null and puts the reason in
  // `why`.
  GameObject* resolvePath(const std::string& path, GameObject& from, std::string& why) {
    if (path.empty()) {
      why = "empty path";
      return nullptr;
    }
    if (path[0] != '/' && path[0] != '@' && path[0] != '.') {
      why = "a path starts with '/', './', '../' or '@'";
      return nullptr;
    }
    GameObject* cur = path[0] == '.' ? &from : nullptr;
    // A relative path keeps its leading dots, since "." and ".." are steps for the loop. The other
    // forms drop their first character, which has done its work in choosing the starting level.
    std::string_view rest = path[0] == '.' ? std::string_view(path) : std::string_view(path).substr(1);
    bool templ = path[0] == '@';
    if (!cur && rest.empty()) {
      why = "\"" + path + "\" names no object";
      return nullptr;
    }
    while (!rest.empty()) {
      size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      // Inside an object an empty step changes nothing, so "/A//B" means "/A/B" and "/A/" means
      // "/A". Before the first name it is refused below, as in "//A".
      if (cur && (part == "." || part.empty())) continue;
      if (cur && part == "..") {
        cur = cur->parent();
        if (!cur) {
          why = "\"" + path + "\" goes above the top of the scene";
          return nullptr;
        }
        continue;
      }
      if (part.empty() || part == "." || part == "..") {
        why = "\"" + path + "\" is not a path";
        return nullptr;
      }
      // The first name is looked up among the roots of the chosen section, each later one among
      // the children of the object reached so far.
      if (!cur) {
        cur = childNamed(templ ? world_.templateRoots() : world_.roots(), part,
                         templ ? std::string("the templates section") : std::string("the top of the scene"), why);
      } else {
        cur = childNamed(cur->children(), part, "\"" + world_.pathOf(*cur) + "\"", why);
      }
      if (!cur) return nullptr;
    }
    return cur;
  }

  // A template holding its own object or an ancestor would clone the field's owner with each
  // clone, without end.
  std::string clonesItself(GameObject& owner, GameObject& target, const PendingRef& r) {
    // Climbs from the owner to its root and compares each object with the target. For an owner
    // /A/B, both "/A/B" and "/A" are refused, while a sibling /A/C passes.
    for (GameObject* o = &owner; o; o = o->parent()) {
      if (o != &target) continue;
      return std::string(r.slot.info.name) + " holds a template to clone, and \"" + r.text + "\" is " +
             (o == &owner ? "its own object" : "an ancestor of its object") +
             ": each clone would clone again without end; name one from the templates section" + exampleTemplate();
    }
    return "";
  }

  // Offers a real template name from this world when there is one, or else the bare form of such a
  // reference.
  std::string exampleTemplate() {
    for (ObjectId id : world_.templateRoots())
      if (GameObject* t = world_.get(id)) return ", like \"@" + t->name + "\"";
    return " (\"@Name\")";
  }

  // Fills in every queued reference, and needs all objects and components to be in place.
  // "/A/B#Bus" splits into the path "/A/B" and the type "Bus". A failure is recorded and the loop
  // moves on, so one bad path doesn't hide the next.
  void resolveReferences() {
    const auto& reg = ComponentRegistry::standard();
    for (PendingRef& r : refs_) {
      std::string path = r.text, typeName;
      auto hash = path.find('#');
      if (hash != std::string::npos) {
        typeName = path.substr(hash + 1);
        path = path.substr(0, hash);
      }
      std::string why;
      GameObject* target = resolvePath(path, *r.owner, why);
      if (!target) {
        error(r.where, "dangling reference: " + why);
        continue;
      }
      void* p = r.slot.at(r.element);
      if (r.slot.info.kind == FieldKind::Object) {
        if (!typeName.empty()) {
          error(r.where, "an object reference takes a path without \"#Type\"");
          continue;
        }
        // Only fields marked as templates to clone get this test; an ordinary object field may
        // point to its own object or an ancestor.
        if (r.slot.info.rule.isTemplate) {
          if (std::string why = clonesItself(*r.owner, *target, r); !why.empty()) {
            error(r.where, why);
            continue;
          }
        }
        *static_cast<ObjectRef*>(p) = target->ref();
        continue;
      }
      // Tells a misspelt type apart from a known type that the target merely lacks, which is
      // reported further down with the list of what it has.
      if (!typeName.empty() && !reg.find(typeName)) {
        std::vector<std::string> names;
        for (auto& t : reg.types()) names.push_back(t.name);
        error(r.where, "unknown component type \"" + typeName + "\"" + suggest(typeName, names));
        continue;
      }
      // Takes the first component that passes both tests. A type name narrows the choice but can't
      // override the field's class: accepts() must agree even when "#Type" matches.
      Component* found = nullptr;
      for (ComponentId cid : target->componentIds()) {
        Component* c = world_.get(cid);
        if (!c) continue;
        if (!typeName.empty() && typeName != c->typeName()) continue;
        if (r.slot.info.accepts(c)) {
          found = c;
          break;
        }
      }
      if (!found) {
        std::string have;
        for (ComponentId cid : target->componentIds())
          if (Component* c = world_.get(cid)) have += std::string(have.empty() ? "" : ", ") + c->typeName();
        error(r.where, std::string("\"") + r.text + "\" has no " + r.slot.info.componentType +
                           (have.empty() ? " (it has no components)" : " (it has " + have + ")"));
        continue;
      }
      static_cast<ComponentRefBase*>(p)->set(found);
    }
  }

  // The world belongs to the caller and must outlive the load.
  World& world_;
  std::string file_;
  std::vector<SceneError> errors_;
  // Filled while building and read once by resolveReferences(); the raw pointers inside rely on
  // nothing being destroyed in between.
  std::vector<PendingRef> refs_;
  std::vector<ObjectRef> created_;
  size_t objects_ = 0, templates_ = 0;
};

}  // namespace

SceneLoadResult loadScene(World& world, const std::string& jsonText, const std::string& fileName) {
  Loader l(world, fileName);
  return l.run(jsonText);
}

// Binary mode keeps the bytes as they are on disk, so error positions match the file. The path
// also serves as the file name in each message, including the one for a file that won't open.
SceneLoadResult loadSceneFile(World& world, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SceneLoadResult r;
    r.errors.push_back({path, "/", "cannot open the file"});
    return r;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return loadScene(world, ss.str(), path);
}

// Does a complete load, references included, into a world that is thrown away on return, so the
// check applies the very rules of a real load.
SceneLoadResult checkSceneFile(const std::string& path) {
  World w;
  return loadSceneFile(w, path);
}

}  // namespace tt
