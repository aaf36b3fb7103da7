// Scene files: JSON with objects, templates, components and references.
//
//   { "objects": [ { "name": "Town", "tag": "Untagged", "active": true,
//                    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//                    "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2] } ],
//                    "children": [ ... ] } ],
//     "templates": [ ...objects cloned at run time... ] }
//
// References: an absolute path "/Town/Line1/Stop0", a relative one "./Seat1" or "../Stop1" (from
// the object that holds the component), a template "@Bus" or "@Bus/Seat0", and a component
// "path#Type" (without "#Type", the first component of the field's class on that object).
#pragma once
#include <string>
#include <vector>

namespace tt {

class World;

struct SceneError {
  std::string file;
  std::string where;  // JSON path, e.g. /objects/0/components/1/speed
  std::string message;
  std::string text() const { return file + ": " + where + ": " + message; }
};

struct SceneLoadResult {
  std::vector<SceneError> errors;
  bool ok() const { return errors.empty(); }
  size_t objects = 0;
  size_t templates = 0;
};

// Loads into the world. On any error nothing of the file stays in the world.
SceneLoadResult loadScene(World& world, const std::string& jsonText, const std::string& fileName);
SceneLoadResult loadSceneFile(World& world, const std::string& path);

// Checks a file without keeping anything.
SceneLoadResult checkSceneFile(const std::string& path);

// JSON Schema of the scene format with every component's fields.
std::string sceneSchema();

}  // namespace tt
