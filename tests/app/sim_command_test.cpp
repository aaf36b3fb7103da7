// `tickettown sim`: its command line, what it writes (summary, JSON, trace, plot) and which save
// it touches. Runs on a one-line scene of its own so it stays quick.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim_args.h"
#include "app/sim_report.h"
#include "app/sim_run.h"
#include "core/player_controller.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/services.h"
#include "tests/app/run_program.h"

using namespace tt;
using namespace tt::app;
namespace fs = std::filesystem;
using nlohmann::json;
using tt::test::Ran;
using tt::test::runProgram;

namespace {

// Exercises the sim at three levels: the option parser on word lists, SimRun inside the test
// process, and the built binary through the shell. The in-process tests read counters, store and
// world directly; the binary's tests see only its exit code, its output and the files it writes,
// and cross-check these against each other. Tests that need files work in a directory from
// scratchDir and remove it on their last line, so a failing ASSERT, which returns early, leaves it
// behind.
const std::string kOneLine = TT_SOURCE_DIR "/tests/app/data/one_line.json";

// The words hold options only: no program name, no "sim" and no closing null pointer, so the
// parser has to go by the count. They are taken by value because argv needs writable characters;
// the pointers die with that copy on return, so `out` must not keep any of them.
bool parse(std::vector<std::string> words, SimArgs& out, std::string& error) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return parseSimArgs(int(argv.size()), argv.data(), out, error);
}

// A file that cannot be opened yields an empty string, so a missing output shows up as a failed
// search in the caller rather than as an exception.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The name keeps tests of one process apart and the process id keeps parallel test processes
// apart. Ids get reused, so leftovers under the same path are cleared first.
fs::path scratchDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("tt_sim_test_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST(SimArgs, ReadsEveryOption) {
  SimArgs a;
  std::string err;
  ASSERT_TRUE(parse({"--scene", "x.json", "--seconds", "90.5", "--autopilot", "--seed", "7", "--save", "p.db",
                     "--trace", "t.jsonl", "--report", "r.svg", "--json"},
                    a, err))
      << err;
  EXPECT_EQ(a.scene, "x.json");
  EXPECT_DOUBLE_EQ(a.seconds, 90.5);
  EXPECT_TRUE(a.autopilot);
  EXPECT_EQ(a.seed, 7u);
  EXPECT_EQ(a.savePath, "p.db");
  EXPECT_EQ(a.tracePath, "t.jsonl");
  EXPECT_EQ(a.reportPath, "r.svg");
  EXPECT_TRUE(a.json);

  // A second, untouched SimArgs, since the values parsed above would hide the defaults.
  SimArgs d;
  ASSERT_TRUE(parse({}, d, err));
  EXPECT_TRUE(d.savePath.empty()) << "the default store is fresh and in memory";
  EXPECT_FALSE(d.autopilot);
}

TEST(SimArgs, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> words;
    std::string says;
  };
  // Each case pairs a command line with a fragment its message must contain, leaving the rest of
  // the wording free. "inf" reads as a number to the usual conversions yet must be refused, and
  // the long seed is beyond even 64 bits (about 1.8e19), so it must fail instead of wrapping. Give
  // every case at least one word: the loop prints words[0].
  const std::vector<Case> cases = {
      {{"--seconds", "ten"}, "--seconds"},
      {{"--seconds", "-5"}, "positive"},
      {{"--seconds", "0"}, "positive"},
      {{"--seconds", "inf"}, "--seconds"},
      {{"--seconds"}, "needs a value"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "1.5"}, "--seed"},
      {{"--seed", "99999999999999999999999"}, "--seed"},
      {{"--save", "a.db", "--fresh"}, "exclude"},
      {{"--scene", ""}, "needs a value"},
      {{"--autopilott"}, "unknown option '--autopilott'"},
      {{"extra"}, "unknown option 'extra'"},
  };
  for (const Case& c : cases) {
    // Fresh per case, so a message left by the previous case cannot satisfy this one.
    SimArgs a;
    std::string err;
    EXPECT_FALSE(parse(c.words, a, err)) << c.words[0];
    EXPECT_NE(err.find(c.says), std::string::npos) << c.words[0] << ": " << err;
  }
}

TEST(SimProgram, BadCommandLineExitsWithTwoAndBadSceneWithOne) {
  EXPECT_EQ(runProgram("sim --seconds nope").rc, 2);
  EXPECT_EQ(runProgram("sim --frobnicate").rc, 2);
  fs::path d = scratchDir("badscene");
  // Well-formed JSON whose only oddity is a tag one letter short of "Money", so the error has to
  // come from checking the tag, not from parsing. The temporary stream closes at the end of the
  // statement, which puts the text on disk before the program starts.
  std::ofstream(d / "bad.json") << "{\"objects\": [ {\"name\": \"A\", \"tag\": \"Mony\"} ]}";
  Ran r = runProgram("sim --seconds 1 --scene " + (d / "bad.json").string(), "", (d / "err.txt").string());
  EXPECT_EQ(r.rc, 1);
  std::string err = slurp((d / "err.txt").string());
  EXPECT_NE(err.find("bad.json"), std::string::npos) << err;
  EXPECT_NE(err.find("Money"), std::string::npos) << "suggests the nearest tag: " << err;
  fs::remove_all(d);
}

// The autopilot plays the small line: it serves, collects, and buys; the counters add up.
TEST(SimRunCounters, AutopilotServesCollectsAndBuysOnOneLine) {
  SimRun run({kOneLine, 1, true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  EXPECT_EQ(run.sellable().size(), 7u);
  run.run(15 * 60);
  const SimStats& st = run.stats();
  // at() throws on a missing key, so a line that served nobody is turned into 0 and fails the
  // comparison normally.
  EXPECT_GT(st.served.count("bus line 1") ? st.served.at("bus line 1") : 0, 20);
  EXPECT_GT(st.dispatched.count("bus line 1") ? st.dispatched.at("bus line 1") : 0, 5);
  EXPECT_GE(st.purchases.size(), 4u);
  // Works as a plain difference because this run's wallet starts at 0: 50 collected and 20 spent
  // must leave 30.
  EXPECT_EQ(st.collected - st.spent, run.wallet()) << "every change of the wallet is counted once";
  // Equal times are allowed, as two purchases may fall in the same frame.
  for (size_t i = 1; i < st.purchases.size(); ++i) EXPECT_LE(st.purchases[i - 1].time, st.purchases[i].time);
  for (const Purchase& p : st.purchases) EXPECT_NE(p.what, p.key) << "every purchase is named by its buy point";
}

TEST(SimRunCounters, EventsReachTheTraceWithTheValueWritten) {
  SimRun run({kOneLine, 1, false, ""});
  ASSERT_TRUE(run.ok());
  std::vector<std::string> lines;
  // The value is asked for inside the handler, while the write is still in progress; the event
  // alone is not enough for traceLine.
  run.onEvent = [&](const WorldEvent& e) { lines.push_back(traceLine(e, run.valueBeingWritten())); };
  run.world().log().write("Count");
  run.world().store().setInt("totaldollar", 30);
  ASSERT_EQ(lines.size(), 2u);
  // Both sides are parsed before comparing, so key order and spacing in the line do not matter. No
  // frame has run, hence time 0.
  EXPECT_EQ(json::parse(lines[0]), json::parse(R"({"t": 0, "event": "log", "line": "Count"})"));
  EXPECT_EQ(json::parse(lines[1]), json::parse(R"({"t": 0, "event": "store", "key": "totaldollar", "value": 30})"));
  // Money counts as collected from the wallet's change in the store, here 0 to 30, even though no
  // game object earned it.
  EXPECT_EQ(run.stats().collected, 30);
}

// The counterpart of the autopilot test: it shows that the income and purchases there come from
// steering the player, not from the scene running by itself.
TEST(SimRunCounters, WithoutAutopilotNothingIsBoughtAndNoMoneyMoves) {
  SimRun run({kOneLine, 1, false, ""});
  ASSERT_TRUE(run.ok());
  run.run(120);
  EXPECT_TRUE(run.stats().purchases.empty());
  EXPECT_EQ(run.stats().collected, 0);
  EXPECT_EQ(run.wallet(), 0);
  EXPECT_EQ(run.unsold().size(), run.sellable().size());
}

TEST(SimProgram, WritesSummaryJsonTraceAndPlot) {
  fs::path d = scratchDir("outputs");
  std::string trace = (d / "trace.jsonl").string(), svg = (d / "wallet.svg").string();
  Ran r = runProgram("sim --scene " + kOneLine + " --seconds 240 --autopilot --seed 2 --json --trace " + trace +
                     " --report " + svg);
  ASSERT_EQ(r.rc, 0) << r.out;
  json j = json::parse(r.out);
  EXPECT_EQ(j["seed"], 2);
  EXPECT_NEAR(j["simulatedSeconds"].get<double>(), 240, 1e-6);
  ASSERT_FALSE(j["purchases"].empty());
  EXPECT_EQ(j["wallet"], j["store"]["totaldollar"]);
  EXPECT_EQ(j["collected"].get<int>() - j["spent"].get<int>(), j["wallet"].get<int>());

  // One JSON object per line; every purchase of the summary appears in the trace.
  std::ifstream in(trace);
  std::string line;
  int purchases = 0, stores = 0, created = 0, destroyed = 0, lines = 0;
  while (std::getline(in, line)) {
    json e = json::parse(line);
    // Must stop here if a key is missing: reading an absent "event" below would give null, and
    // converting that to a string throws.
    ASSERT_TRUE(e.contains("t") && e.contains("event")) << line;
    std::string ev = e["event"];
    purchases += ev == "purchase";
    stores += ev == "store";
    created += ev == "created";
    destroyed += ev == "destroyed";
    ++lines;
  }
  EXPECT_EQ(purchases, int(j["purchases"].size()));
  EXPECT_GT(stores, 0);
  EXPECT_GT(created, 0);
  EXPECT_GT(destroyed, 0);

  std::string plot = slurp(svg);
  // rfind with position 0 can match only at the very start, so this is a "begins with" test.
  EXPECT_EQ(plot.rfind("<svg", 0), 0u);
  EXPECT_NE(plot.find("<polyline"), std::string::npos);
  size_t marks = 0;
  for (size_t at = plot.find("<title>"); at != std::string::npos; at = plot.find("<title>", at + 1)) ++marks;
  EXPECT_EQ(marks, j["purchases"].size()) << "one mark per purchase";

  // The same run without --json, which prints the readable summary instead.
  Ran text = runProgram("sim --scene " + kOneLine + " --seconds 240 --autopilot --seed 2");
  for (const char* part : {"Wallet:", "Money collected:", "Money spent:", "Purchases (",
                           "Customers served:", "bus line 1", "Buses dispatched:"})
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  fs::remove_all(d);
}

// The player's own save is never opened unless --save names it.
TEST(SimProgram, LeavesThePlayersSaveAloneByDefault) {
  fs::path d = scratchDir("home");
  // HOME is the scratch directory and the data directory lies inside it, not yet created. A save
  // written to either place, or even just creating the folder, makes the emptiness check fail.
  std::string env = "HOME=" + d.string() + " XDG_DATA_HOME=" + (d / "data").string();
  ASSERT_EQ(runProgram("sim --scene " + kOneLine + " --seconds 30 --autopilot", env).rc, 0);
  ASSERT_EQ(runProgram("sim --scene " + kOneLine + " --seconds 30 --fresh", env).rc, 0);
  EXPECT_TRUE(fs::is_empty(d)) << "nothing written under the player's home";
  fs::remove_all(d);
}

// A file that is not a save is kept aside with a warning, and the run goes on with a fresh store.
TEST(SimProgram, UnreadableSaveIsKeptAsideNotOverwritten) {
  fs::path d = scratchDir("corrupt");
  fs::path save = d / "progress.db";
  std::ofstream(save) << "this is not a database, but it is somebody's file";
  Ran r = runProgram("sim --scene " + kOneLine + " --seconds 5 --json --save " + save.string(), "",
                     (d / "err.txt").string());
  EXPECT_EQ(r.rc, 0);
  EXPECT_NE(slurp((d / "err.txt").string()).find("progress.db"), std::string::npos);
  // The exact name of the kept copy is left open: any file counts if its name contains "corrupt"
  // and it still holds the original text. Only filename() is searched, because the scratch
  // directory's own name contains "corrupt" and a full path would match for every file.
  bool keptAside = false;
  for (const auto& e : fs::directory_iterator(d))
    if (e.path().filename().string().find("corrupt") != std::string::npos &&
        slurp(e.path().string()).find("somebody's file") != std::string::npos)
      keptAside = true;
  EXPECT_TRUE(keptAside);
  fs::remove_all(d);
}

// The autopilot plays only through the joystick: with nothing to carry its joystick out, it
// neither moves the player nor serves, collects or buys anything itself.
TEST(Autopilot, ActsOnlyThroughTheJoystick) {
  SimRun run({kOneLine, 1, true, ""});
  ASSERT_TRUE(run.ok());
  GameObject* player = run.world().findPath("/Player");
  ASSERT_NE(player, nullptr);
  // Takes away what turns the joystick into movement, while the autopilot itself stays on.
  run.world().removeComponent(player->getComponent<PlayerController>());
  Vec3 start = player->position();
  // Keeps the strongest push of any frame, since the stick may be at rest when the run ends.
  // Without this check, an autopilot that never steered would pass all the others.
  float pushed = 0;
  run.run(180, [&] {
    Vec2 j = run.world().input().joystick();
    pushed = std::max(pushed, std::hypot(j.x, j.y));
  });
  EXPECT_GT(pushed, 0.5f) << "it did try to walk";
  EXPECT_LT(distance(player->position(), start), 0.01f);
  EXPECT_TRUE(run.stats().purchases.empty());
  EXPECT_EQ(run.stats().collected, 0);
}
