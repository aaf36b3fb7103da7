// Opening the save file of a desktop or headless run, said once for both.
#pragma once
#include <memory>
#include <string>

#include "host/store.h"

namespace tt::app {

struct OpenedSave {
  std::unique_ptr<StoreBackend> backend;  // null when the file could not be opened at all
  std::string warning;                    // a save that could not be read was kept aside and a fresh one started
  std::string error;                      // why it could not be opened (the file is left as it was)
};

OpenedSave openSave(const std::string& path);

}  // namespace tt::app
