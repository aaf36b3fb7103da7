// Runs the built tickettown program through the shell, for tests of what a player or script sees.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tt::test {

struct Ran {
  int rc;           // exit code, -1 when it did not exit normally
  std::string out;  // what it wrote to stdout
};

// `env` goes before the command (VAR=value ...); stderr goes to `errFile`.
inline Ran runProgram(const std::string& args, const std::string& env = "", const std::string& errFile = "/dev/null") {
  std::string cmd = env + " " + TT_BINARY_DIR "/tickettown " + args + " 2>" + errFile;
  Ran r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Window tests draw under Xvfb. A user's machine without it only skips them; CI (CI=true) must see
// the window drawn, so there they fail.
inline bool haveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1") == 0;
}
inline bool onCi() {
  const std::string ci = std::getenv("CI") ? std::getenv("CI") : "";
  return !ci.empty() && ci != "0" && ci != "false";
}

}  // namespace tt::test
