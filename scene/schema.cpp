// JSON Schema of scene files, generated from the component field lists.
#include <nlohmann/json.hpp>

#include "host/world.h"
#include "scene/loader.h"
#include "scene/registry.h"

namespace tt {

using nlohmann::json;

namespace {

// Gathers the slots of one component so that its fields can be walked in a plain loop.
struct Collect : FieldVisitor {
  std::vector<FieldSlot> slots;
  void visit(const FieldSlot& s) override { slots.push_back(s); }
};

// Describes a single value; wrapping it for a list field is left to the caller. The limits come
// from the same field rules the loader checks, so the two agree on bounded fields.
json kindSchema(const FieldInfo& f) {
  const FieldRule& r = f.rule;
  switch (f.kind) {
    case FieldKind::Int:
      // The bounds are stored as doubles; the cast makes them print as 5 rather than 5.0.
      if (r.bounded) return {{"type", "integer"}, {"minimum", int64_t(r.min)}, {"maximum", int64_t(r.max)}};
      return {{"type", "integer"}, {"minimum", INT32_MIN}, {"maximum", INT32_MAX}};
    case FieldKind::Float:
      if (r.bounded) return {{"type", "number"}, {"minimum", r.min}, {"maximum", r.max}};
      return {{"type", "number"}};
    case FieldKind::Bool: return {{"type", "boolean"}};
    case FieldKind::String: return {{"type", "string"}};
    case FieldKind::Vec3: return {{"$ref", "#/definitions/vec3"}};
    case FieldKind::Clip: return {{"type", "string"}, {"description", "name of a sound clip"}};
    // Null is allowed because the loader takes it as a reference left unset. A schema can't follow
    // a path, so the description only explains what the string must lead to.
    case FieldKind::Object:
      if (r.isTemplate)
        return {{"type", {"string", "null"}},
                {"description", "template to clone (\"@Name\"), never its own object or an ancestor"}};
      return {{"type", {"string", "null"}}, {"description", "path to an object or template"}};
    case FieldKind::Component:
      return {{"type", {"string", "null"}},
              {"description", std::string("path to an object with a ") + f.componentType}};
  }
  // An empty schema accepts any value; only a kind outside the listed ones gets here.
  return json::object();
}

}  // namespace

// Builds one conditional schema per registered type from a live instance's field list, then sets
// them into the fixed frame for objects and sections. A newly registered component thus appears
// without a change here.
std::string sceneSchema() {
  World world;  // components are instantiated only to read their field lists
  GameObject& holder = world.createTemplate("schema");
  json componentVariants = json::array();
  for (const auto& t : ComponentRegistry::standard().types()) {
    Component& c = world.addComponent(holder, t.make());
    Collect fields;
    c.fields(fields);
    // The loader skips these two keys before it looks for fields, so no field list contains them
    // and they are added by hand.
    json props = {{"type", {{"const", t.name}}}, {"comment", {{"type", "string"}}}};
    for (const auto& s : fields.slots) {
      // A list of choices replaces the schema of the kind altogether. For a list field, the result
      // then describes each item rather than the array.
      json k = s.info.choices ? json{{"enum", *s.info.choices}} : kindSchema(s.info);
      props[s.info.name] = s.info.list ? json{{"type", "array"}, {"items", k}} : k;
    }
    // The "then" part binds only when "type" has this name, so a component is held to its own
    // fields alone: for a "Bus", the conditions of the other types don't match and their rules are
    // passed over.
    componentVariants.push_back({{"if", {{"properties", {{"type", {{"const", t.name}}}}}}},
                                 {"then", {{"properties", props}, {"additionalProperties", false}}}});
  }
  // An unknown type would match none of the conditions and so slip past them all; this enum is
  // what rejects it.
  json typeNames = json::array();
  for (const auto& t : ComponentRegistry::standard().types()) typeNames.push_back(t.name);

  // Objects and components are shared definitions, which lets "children" refer back to "object"
  // and so describe nesting of any depth.
  json schema = {{"$schema", "http://json-schema.org/draft-07/schema#"},
                 {"title", "Ticket Town scene"},
                 {"type", "object"},
                 {"properties",
                  {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/definitions/object"}}}}},
                   {"templates", {{"type", "array"}, {"items", {{"$ref", "#/definitions/object"}}}}},
                   {"comment", {{"type", "string"}}}}},
                 {"additionalProperties", false},
                 {"definitions",
                  {{"vec3", {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}}},
                   {"object",
                    {{"type", "object"},
                     {"required", {"name"}},
                     {"additionalProperties", false},
                     {"properties",
                      {{"name", {{"type", "string"}, {"minLength", 1}}},
                       {"tag", {{"enum", knownTags()}}},
                       {"active", {{"type", "boolean"}}},
                       {"position", {{"$ref", "#/definitions/vec3"}}},
                       {"rotation", {{"$ref", "#/definitions/vec3"}}},
                       {"scale", {{"$ref", "#/definitions/vec3"}}},
                       {"comment", {{"type", "string"}}},
                       {"components", {{"type", "array"}, {"items", {{"$ref", "#/definitions/component"}}}}},
                       {"children", {{"type", "array"}, {"items", {{"$ref", "#/definitions/object"}}}}}}}}},
                   {"component",
                    {{"type", "object"},
                     {"required", {"type"}},
                     {"properties", {{"type", {{"enum", typeNames}}}}},
                     {"allOf", componentVariants}}}}}};
  return schema.dump(2);
}

}  // namespace tt
