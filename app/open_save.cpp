/*
 * Turns an exception from opening the save into an error text beside a null backend.
 */
#include "app/open_save.h"

#include <exception>

namespace tt::app {

OpenedSave openSave(const std::string& path) {
  OpenedSave s;
  try {
    s.backend = makeSqliteBackend(path, &s.warning);
  } catch (const std::exception& e) {
    s.error = e.what();
  }
  return s;
}

}  // namespace tt::app
