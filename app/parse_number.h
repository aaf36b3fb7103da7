// Numbers from the command line, refused unless the whole text is one (no sign on counts).
#pragma once
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tt::app {

// A finite decimal number, e.g. "3600" or "0.5".
inline bool parseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && std::isfinite(out);
}

// A whole number of 0 or more, e.g. a seed or a count of jobs.
inline bool parseWhole(const std::string& text, uint64_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno || !end || *end != '\0') return false;
  out = v;
  return true;
}

}  // namespace tt::app
