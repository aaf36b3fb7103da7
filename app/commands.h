// The subcommands of the tickettown program; each returns the process exit code.
#pragma once

namespace tt::app {

const char* usage();
int runSim(int argc, char** argv);
int runSweep(int argc, char** argv);
int runCheck(int argc, char** argv);
int runSchema();
int runPlay(int argc, char** argv);

// The town scene shipped with the game.
const char* defaultScenePath();

}  // namespace tt::app
