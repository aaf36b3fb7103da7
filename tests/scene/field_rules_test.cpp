// What a scene may set a field to: numbers the game can run, and templates that cannot clone
// themselves. Each refused value is named with its field and range; nothing of the file stays.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "busline/bus.h"
#include "core/counter.h"
#include "host/world.h"
#include "scene/loader.h"
#include "scene/registry.h"

namespace tt {
namespace {

// One object "A" under "Town" with one component, plus a template "Cash" to point at.
std::string sceneWith(const std::string& component) {
  // The component text is spliced in raw, so it must be one complete JSON object. It always lands
  // at the same place, which is why the expected locations below start with
  // /objects/0/children/0/components/0. From there "." names A itself, "/Town" its parent and
  // "@Cash" the template.
  return R"({"templates": [{"name": "Cash"}],
             "objects": [{"name": "Town", "children": [{"name": "A", "components": [)" +
         component + "]}]}]}";
}

// One bad scene and the single error it must give. The name becomes part of the test's name, so it
// has to be unique and made of characters gtest accepts there.
struct Refused {
  const char* name;
  std::string json;
  // Path into the scene's JSON; for a list field it ends with the index of the offending element.
  const char* where;
  // Compared whole, so a change of wording in the loader has to be repeated here.
  std::string message;
};

class RefusedFields : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedFields, NameTheFieldAndWhatItMayHold) {
  const Refused& c = GetParam();
  World w;
  SceneLoadResult r = loadScene(w, c.json, "s.json");
  // Exactly one error: a value reported twice fails too. The assertion must come before the reads
  // of errors[0], since it leaves the test when the list is empty; the ok() check keeps its own
  // failure text from reading that missing entry.
  ASSERT_EQ(r.errors.size(), 1u) << (r.ok() ? std::string("loaded") : r.errors[0].text());
  EXPECT_EQ(r.errors[0].where, c.where);
  EXPECT_EQ(r.errors[0].message, c.message);
  // Town and Cash are valid in the scenes that hold them, so empty roots show that the whole load
  // was undone and not just the bad component.
  EXPECT_TRUE(w.roots().empty()) << "nothing half-built stays";
  EXPECT_TRUE(w.templateRoots().empty());
}

// Follows the field's name and fits only a reference written as "."; the cases that name an
// ancestor have different wording and spell it out.
const char* kClonesItself =
    " holds a template to clone, and \".\" is its own object: each clone would clone again without end; "
    "name one from the templates section, like \"@Cash\"";

// List cases put a good value first, so [40, -3] must be reported at index 1. The number in a
// message is the one the scene wrote, before it is narrowed to the field: 1e39 is beyond a float
// yet appears as 1e+39, and 1e7 appears as 10000000. 100.5 shows that a fraction above the limit
// is not cut down to 100.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFields,
    ::testing::Values(
        // Templates that are their own owner or its ancestor, in the scene and inside a template.
        Refused{"receiptIsItself", sceneWith(R"({"type": "Counter", "receipt": "."})"),
                "/objects/0/children/0/components/0/receipt", "receipt" + std::string(kClonesItself)},
        Refused{"busTemplateIsAnAncestor", sceneWith(R"({"type": "BusSpawner", "customerPrefab": ["@Cash", "/Town"]})"),
                "/objects/0/children/0/components/0/customerPrefab/1",
                "customerPrefab holds a template to clone, and \"/Town\" is an ancestor of its object: each clone "
                "would clone again without end; name one from the templates section, like \"@Cash\""},
        Refused{"paymentIsItsOwnTemplate",
                R"({"templates": [{"name": "Rider", "children": [{"name": "Body", "components": [
                     {"type": "Customer", "moneyPrefab": "@Rider"}]}]}]})",
                "/templates/0/children/0/components/0/moneyPrefab",
                "moneyPrefab holds a template to clone, and \"@Rider\" is an ancestor of its object: each clone "
                "would clone again without end; name one from the templates section, like \"@Rider\""},
        // Counts, durations, prices, speeds and gravity the game cannot run.
        Refused{"replacementsWithoutBound", sceneWith(R"({"type": "Bus2", "newpassengerrequired": 2147483647})"),
                "/objects/0/children/0/components/0/newpassengerrequired",
                "newpassengerrequired must be from 0 to 100 (found 2147483647)"},
        Refused{"negativeReplacements", sceneWith(R"({"type": "Simple_Buypoints2", "newpassengerrequired": -1})"),
                "/objects/0/children/0/components/0/newpassengerrequired",
                "newpassengerrequired must be from 0 to 100 (found -1)"},
        Refused{"seats", sceneWith(R"({"type": "Bus3", "passengersseats": 101})"),
                "/objects/0/children/0/components/0/passengersseats",
                "passengersseats must be from 0 to 100 (found 101)"},
        Refused{"eatingForever", sceneWith(R"({"type": "customerRoom2", "eatingTime": 1e7})"),
                "/objects/0/children/0/components/0/eatingTime", "eatingTime must be from 0 to 3600 (found 10000000)"},
        Refused{"negativeDuration", sceneWith(R"({"type": "Playermanager", "cashCollectAnimDuration": -0.5})"),
                "/objects/0/children/0/components/0/cashCollectAnimDuration",
                "cashCollectAnimDuration must be from 0 to 3600 (found -0.5)"},
        Refused{"priceNeverPaid", sceneWith(R"({"type": "Simple_Buypoints", "purchaseAmount": 0})"),
                "/objects/0/children/0/components/0/purchaseAmount",
                "purchaseAmount must be from 1 to 1000000000 (found 0)"},
        Refused{"stagePrice", sceneWith(R"({"type": "BusStops", "purchaseAmount": [40, -3]})"),
                "/objects/0/children/0/components/0/purchaseAmount/1",
                "purchaseAmount must be from 1 to 1000000000 (found -3)"},
        Refused{"playerSpeedBeyondFloat", sceneWith(R"({"type": "PlayerController", "speed": 1e39})"),
                "/objects/0/children/0/components/0/speed", "speed must be from 0 to 100 (found 1e+39)"},
        Refused{"gravityUpward", sceneWith(R"({"type": "PlayerController", "gravity": -20})"),
                "/objects/0/children/0/components/0/gravity", "gravity must be from 0 to 200 (found -20)"},
        Refused{"agentSpeed", sceneWith(R"({"type": "NavAgent", "speed": 1e9})"),
                "/objects/0/children/0/components/0/speed", "speed must be from 0 to 100 (found 1000000000)"},
        Refused{"followBackward", sceneWith(R"({"type": "SplineFollower", "followSpeed": -1})"),
                "/objects/0/children/0/components/0/followSpeed", "followSpeed must be from 0 to 100 (found -1)"},
        Refused{"busSpeed", sceneWith(R"({"type": "Bus", "speed": 100.5})"), "/objects/0/children/0/components/0/speed",
                "speed must be from 0 to 100 (found 100.5)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Limits are inclusive: 100 loads here, while 101 seats and a speed of 100.5 are refused above.
TEST(FieldRules, AcceptTheEdgesOfEachRangeAndTemplatesThatAreNotAncestors) {
  World w;
  // A sibling object is not an ancestor: cloning it is bounded, so it loads.
  SceneLoadResult r = loadScene(w, R"({"templates": [{"name": "Cash"}],
      "objects": [{"name": "Town", "children": [
        {"name": "Stock"},
        {"name": "A", "components": [
          {"type": "Counter", "receipt": "../Stock"},
          {"type": "Bus2", "newpassengerrequired": 100, "passengersseats": 0, "speed": 100},
          {"type": "PlayerController", "speed": 0, "gravity": 200},
          {"type": "Simple_Buypoints", "purchaseAmount": 1000000000},
          {"type": "customerRoom2", "eatingTime": 3600, "moneyPrefab": "@Cash"}]}]}]})",
                                "edges.json");
  ASSERT_TRUE(r.ok()) << r.errors[0].text();
  GameObject* a = w.findPath("/Town/A");
  // Compares identity: "../Stock" is resolved from A, so it must reach the very object beside it.
  EXPECT_EQ(a->getComponent<Counter>()->receipt.get(), w.findPath("/Town/Stock"));
  EXPECT_EQ(a->getComponent<Bus2>()->newpassengerrequired, 100);
}

// The rules sit on fields of the right kind, and what a component starts with obeys them.
TEST(FieldRules, DeclarationsFitTheirFieldsAndDefaultsLieInTheirRanges) {
  // Gathers the slots a component declares. They lead to that component's own values, so it has to
  // stay alive while they are read.
  struct Collect : FieldVisitor {
    std::vector<FieldSlot> slots;
    void visit(const FieldSlot& s) override { slots.push_back(s); }
  };
  // Counted because the loops below would pass without checking anything if no field carried a
  // rule.
  int bounded = 0, templates = 0;
  // Walks the registry rather than a list of names, so a newly registered component is checked
  // without a change here.
  for (const auto& t : ComponentRegistry::standard().types()) {
    auto c = t.make();
    Collect fields;
    c->fields(fields);
    for (const FieldSlot& s : fields.slots) {
      // The same assertions run for many fields; this adds the type and field to a failure.
      SCOPED_TRACE(t.name + "." + s.info.name);
      const FieldRule& rule = s.info.rule;
      if (rule.isTemplate) {
        ++templates;
        EXPECT_EQ(s.info.kind, FieldKind::Object) << "only an object field holds a template";
      }
      if (!rule.bounded) continue;
      ++bounded;
      // Has to stop the test before the cast below, which reads whatever is not an Int as a float.
      ASSERT_TRUE(s.info.kind == FieldKind::Int || s.info.kind == FieldKind::Float) << "only numbers take a range";
      EXPECT_LE(rule.min, rule.max);
      // A list that starts empty has no defaults to check, but its rule has still been checked
      // above.
      for (size_t i = 0; i < s.size(); ++i) {
        // A double holds each int32 and float value exactly, so the comparison does not round.
        double v = s.info.kind == FieldKind::Int ? *static_cast<int32_t*>(s.at(i)) : *static_cast<float*>(s.at(i));
        // A price starts at 0 until the scene sets it; everything else starts where the game can run.
        if (rule.min == 1 && v == 0) continue;
        // The exemption above goes by the minimum, not by the field's name: with a minimum of 1, a
        // default of 0 is skipped, 5 passes and -1 still fails here.
        EXPECT_GE(v, rule.min);
        EXPECT_LE(v, rule.max);
      }
    }
  }
  EXPECT_GT(bounded, 0);
  EXPECT_GT(templates, 0);
}

TEST(FieldRules, TheSchemaStatesRangesAndTemplates) {
  auto schema = nlohmann::json::parse(sceneSchema());
  nlohmann::json bus2, counter;
  // Each entry pairs an "if" on the type's name with a "then" holding that type's properties. The
  // entries are read as const, where a missing key is not created, so each one must have this
  // shape.
  for (const auto& v : schema["definitions"]["component"]["allOf"]) {
    std::string type = v["if"]["properties"]["type"]["const"];
    if (type == "Bus2") bus2 = v["then"]["properties"];
    if (type == "Counter") counter = v["then"]["properties"];
  }
  // If no entry matched, bus2 is still null and the lookup yields null, which fails the
  // comparison.
  EXPECT_EQ(bus2["newpassengerrequired"]["minimum"], 0);
  EXPECT_EQ(bus2["newpassengerrequired"]["maximum"], 100);
  EXPECT_EQ(bus2["speed"]["maximum"], 100.0);
  // Looks for one word only, so the rest of the description can be reworded freely.
  EXPECT_NE(counter["receipt"]["description"].get<std::string>().find("template"), std::string::npos);
}

}  // namespace
}  // namespace tt
