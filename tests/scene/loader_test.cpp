// Scene files: what loads, and what a designer is told when it does not.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/frontend.h"
#include "host/physics.h"
#include "host/spline.h"
#include "host/world.h"
#include "scene/loader.h"
#include "scene/registry.h"

namespace tt {
namespace {

// One scene holding what the first test looks at: a template, nested children, a tag, a rotation,
// an inactive object, and references written both absolute and relative. Walker's path names an
// object that comes later in the text, so it can't be resolved at the moment it is read.
const char* kGood = R"({
  "templates": [
    { "name": "Walker", "components": [
        { "type": "SplineFollower", "followSpeed": 2, "path": "/Town/Path" },
        { "type": "BoxCollider", "isTrigger": true } ],
      "children": [ { "name": "Hand", "position": [0, 1, 0] } ] }
  ],
  "objects": [
    { "name": "Town", "children": [
        { "name": "Path", "components": [ { "type": "SplinePath", "points": [[0,0,0],[0,0,10]] } ] },
        { "name": "Zone", "tag": "Counter", "position": [1, 2, 3], "rotation": [0, 90, 0],
          "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2] } ] },
        { "name": "Follower", "active": false, "components": [
            { "type": "SplineFollower", "path": "../Path#SplinePath" } ] }
    ] }
  ]
})";

TEST(SceneLoader, LoadsObjectsTemplatesFieldsAndReferences) {
  World w;
  SceneLoadResult r = loadScene(w, kGood, "good.json");
  // The streamed text is evaluated only when the assertion fails, so errors[0] is not touched
  // after a good load.
  ASSERT_TRUE(r.ok()) << r.errors[0].text();
  GameObject* zone = w.findPath("/Town/Zone");
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->tag, "Counter");
  // The scene gives rotation in degrees with yaw as the second number. The tolerance leaves room
  // for rounding on the way through the stored rotation.
  EXPECT_NEAR(zone->rotation().yawDegrees(), 90, 1e-3);
  EXPECT_EQ(zone->getComponent<BoxCollider>()->size(), (Vec3{2, 1, 2}));
  auto* path = w.findPath("/Town/Path")->getComponent<SplinePath>();
  // The relative path starts at Follower itself: ".." is Town, then its child Path, and
  // "#SplinePath" picks the component. The template reaches the same component by an absolute path
  // without the suffix, so both must hold the same pointer.
  EXPECT_EQ(w.findPath("/Town/Follower")->getComponent<SplineFollower>()->path.get(), path);
  EXPECT_FALSE(w.findPath("/Town/Follower")->activeSelf());
  GameObject* tpl = w.findPath("@Walker");
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(tpl->getComponent<SplineFollower>()->path.get(), path);
  EXPECT_EQ(w.findFirstInScene<SplineFollower>(), nullptr) << "templates and inactive objects are not searched";
}

// One broken scene and the error it must produce. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits or underscores.
struct BadCase {
  const char* name;
  const char* json;
  // Slash-separated path to the offending value, with array positions counted from zero; "/"
  // stands for the file as a whole.
  const char* where;
  // A fragment of the message, so the rest of the wording can change without breaking the case.
  const char* mentions;
};

class SceneLoaderErrors : public ::testing::TestWithParam<BadCase> {};

// Passes when at least one error has both the expected place and the expected fragment; further
// errors are tolerated, but they too must name the file. The messages are gathered so that a
// failure shows what was reported instead.
TEST_P(SceneLoaderErrors, SaysWhereAndWhatAndKeepsNothing) {
  const BadCase& c = GetParam();
  World w;
  SceneLoadResult r = loadScene(w, c.json, "bad.json");
  ASSERT_FALSE(r.ok());
  bool found = false;
  std::string all;
  for (const auto& e : r.errors) {
    all += e.text() + "\n";
    if (e.where == c.where && e.message.find(c.mentions) != std::string::npos) found = true;
    EXPECT_EQ(e.file, "bad.json");
  }
  EXPECT_TRUE(found) << "expected at " << c.where << " a message with '" << c.mentions << "', got:\n" << all;
  // The world was new before the load, so an object found here could only come from the refused
  // file.
  EXPECT_TRUE(w.roots().empty()) << "nothing half-built stays";
  EXPECT_TRUE(w.templateRoots().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoaderErrors,
    ::testing::Values(
        BadCase{"syntax", R"({"objects": [ {"name": "A"}, ]})", "/", "line 1"},
        BadCase{"syntaxLine", "{\n\"objects\": [\n{\"name\": \"A\"\n]}", "/", "line 4"},
        BadCase{"wrongType", R"({"objects": [{"name": "A", "components": [{"type": "BoxCollider", "isTrigger": 3}]}]})",
                "/objects/0/components/0/isTrigger", "expected true or false, found an integer"},
        BadCase{"vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", "/objects/0/position", "3"},
        BadCase{"unknownType", R"({"objects": [{"name": "A", "components": [{"type": "BoxColider"}]}]})",
                "/objects/0/components/0/type", "did you mean \"BoxCollider\""},
        BadCase{"unknownField",
                R"({"objects": [{"name": "A", "components": [{"type": "BoxCollider", "sise": [1,1,1]}]}]})",
                "/objects/0/components/0/sise", "did you mean \"size\""},
        BadCase{"unknownTag", R"({"objects": [{"name": "A", "tag": "Mony"}]})", "/objects/0/tag",
                "did you mean \"Money\""},
        BadCase{"unknownShape",
                R"({"objects": [{"name": "A", "components": [{"type": "Visual", "shape": "cylnder"}]}]})",
                "/objects/0/components/0/shape", "unknown shape \"cylnder\"; did you mean \"cylinder\""},
        BadCase{"unknownVisualKind",
                R"({"objects": [{"name": "A", "components": [{"type": "Visual", "kind": "moeny"}]}]})",
                "/objects/0/components/0/kind", "did you mean \"money\""},
        BadCase{"dangling",
                R"({"objects": [{"name": "A", "components": [{"type": "SplineFollower", "path": "/Nowhere"}]}]})",
                "/objects/0/components/0/path", "dangling reference"},
        BadCase{
            "danglingRelative",
            R"({"objects": [{"name": "A", "children": [{"name": "Path"}], "components": [{"type": "SplineFollower", "path": "./Pth"}]}]})",
            "/objects/0/components/0/path", "did you mean \"Path\""},
        BadCase{
            "danglingAbsolute",
            R"({"objects": [{"name": "A", "children": [{"name": "Path"}], "components": [{"type": "SplineFollower", "path": "/A/Pth"}]}]})",
            "/objects/0/components/0/path", "did you mean \"Path\""},
        BadCase{
            "ambiguousName",
            R"({"objects": [{"name": "A", "children": [{"name": "P"}, {"name": "P"}], "components": [{"type": "SplineFollower", "path": "./P"}]}]})",
            "/objects/0/components/0/path", "two children named \"P\""},
        BadCase{
            "wrongComponent",
            R"({"objects": [{"name": "A", "components": [{"type": "BoxCollider"}, {"type": "SplineFollower", "path": "/A"}]}]})",
            "/objects/0/components/1/path", "has no SplinePath (it has BoxCollider, SplineFollower)"},
        BadCase{
            "intRange",
            R"({"objects": [{"name": "A", "components": [{"type": "Animator", "enabled": true}, {"type": "Camera", "fieldOfView": "wide"}]}]})",
            "/objects/0/components/1/fieldOfView", "expected a number"},
        BadCase{"hugeNumber", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})", "/", "overflow"},
        BadCase{"notObject", R"([1, 2])", "/", "expected an object"},
        BadCase{"noName", R"({"objects": [{"tag": "Money"}]})", "/objects/0/name", "non-empty name"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each object carries one mistake of a different kind: a tag, a component type and a position. The
// exact count shows that loading goes on past the first error and that no mistake is reported
// twice.
TEST(SceneLoader, ReportsEveryErrorOfAFileAtOnce) {
  World w;
  SceneLoadResult r = loadScene(w, R"({"objects": [
      {"name": "A", "tag": "Mony"},
      {"name": "B", "components": [{"type": "Nope"}]},
      {"name": "C", "position": "here"}]})",
                                "many.json");
  EXPECT_EQ(r.errors.size(), 3u);
}

// Builds 5000 objects, each the only child of the one before.
TEST(SceneLoader, RefusesChildrenNestedTooDeepInsteadOfRunningOutOfStack) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < 5000; ++i) text += R"({"name": "N", "children": [)";
  // Closes as many levels as were opened, and the line after closes the outer list, so the text is
  // valid JSON and depth is the only thing left to refuse.
  for (int i = 0; i < 5000; ++i) text += "]}";
  text += "]}";
  World w;
  SceneLoadResult r = loadScene(w, text, "deep.json");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.errors[0].message.find("nested"), std::string::npos) << r.errors[0].text();
  EXPECT_TRUE(w.roots().empty());
}

TEST(SceneLoader, CreationHooksRunOnlyAfterEveryFieldIsSet) {
  World w;
  // A collider registers with physics at creation; its size must already be the scene's.
  ASSERT_TRUE(loadScene(w, R"({"objects": [{"name": "A", "components": [
      {"type": "BoxCollider", "size": [4, 4, 4]}]}]})",
                        "a.json")
                  .ok());
  // Exactly one entry: the collider is registered, and not a second time when its size is set.
  EXPECT_EQ(w.physics().colliders().size(), 1u);
  // A has no position, so its box is centred on the origin and a size of 4 reaches from -2 to 2.
  EXPECT_EQ(w.findPath("/A")->getComponent<BoxCollider>()->worldBounds().max.x, 2.0f);
}

TEST(SceneLoader, EveryRegisteredTypeHasAUniqueName) {
  std::vector<std::string> names;
  for (const auto& t : ComponentRegistry::standard().types()) {
    // The search comes before the push; the other way round each name would find itself.
    EXPECT_EQ(std::find(names.begin(), names.end(), t.name), names.end()) << t.name;
    names.push_back(t.name);
    // Makes an instance to compare the name it gives itself with the one it is registered under,
    // so that the two can't drift apart.
    EXPECT_EQ(t.name, t.make()->typeName());
  }
}

TEST(SceneSchema, ListsComponentsAndTheirFields) {
  std::string s = sceneSchema();
  // The quotes are part of the search, so a longer name such as Simple_Buypoints2 does not count
  // as a match.
  EXPECT_NE(s.find("\"Simple_Buypoints\""), std::string::npos);
  EXPECT_NE(s.find("\"purchaseAmount\""), std::string::npos);
  EXPECT_NE(s.find("\"NewWorld_buypoint\""), std::string::npos);
  // A Visual's shape and kind are closed lists, as the loader holds them.
  nlohmann::json schema = nlohmann::json::parse(s), visual;
  // Each entry of allOf pairs a condition on the type name with the properties that then apply.
  // Each must hold the whole if/properties/type/const path, because indexing a const json value
  // requires the key to exist.
  for (const auto& variant : schema["definitions"]["component"]["allOf"])
    if (variant["if"]["properties"]["type"]["const"] == "Visual") visual = variant["then"]["properties"];
  // Without a Visual entry the value is still null, and the test stops here instead of comparing
  // missing lists.
  ASSERT_TRUE(visual.is_object());
  // JSON arrays compare element by element, so the order must agree as well as the names.
  EXPECT_EQ(visual["shape"]["enum"], nlohmann::json(visualShapes()));
  EXPECT_EQ(visual["kind"]["enum"], nlohmann::json(visualKinds()));
}

}  // namespace
}  // namespace tt
