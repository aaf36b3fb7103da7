// What the player and a script are told when progress cannot be saved: the notice the window and
// the page show while saves fail, and sim's exit code and message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/render/save_notice.h"
#include "app/session.h"
#include "host/store.h"
#include "tests/app/run_program.h"

using namespace tt;
using namespace tt::app;
namespace fs = std::filesystem;

namespace {

const std::string kDemo = TT_SOURCE_DIR "/tests/app/data/play_demo.json";
const std::string kOneLine = TT_SOURCE_DIR "/tests/app/data/one_line.json";

// A save whose disk can be filled and emptied by the test.
struct Disk {
  bool full = false;
};
class DiskBackend : public StoreBackend {
 public:
  explicit DiskBackend(Disk* d) : disk_(d) {}
  std::map<std::string, StoreValue, std::less<>> load() override { return {}; }
  bool commit(const std::vector<StoreChange>&, std::string& error) override {
    if (disk_->full) error = "the disk holding /saves/progress.db is full";
    return !disk_->full;
  }
  std::string describe() const override { return "disk"; }

 private:
  Disk* disk_;
};

fs::path scratch(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("tt_save_notice_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(SaveNotice, ShownWhileSavesFailAndGoneOnceOneLands) {
  Disk disk;
  GameSession s;
  ASSERT_TRUE(s.open({kDemo, std::make_unique<DiskBackend>(&disk)}));
  s.stepOnce();
  EXPECT_EQ(saveNoticeText(s.world().store()), "");
  disk.full = true;
  s.world().store().setInt("totaldollar", 10);
  for (int frame = 0; frame < 3; ++frame) {
    s.stepOnce();  // each frame tries again, and the notice stays
    EXPECT_EQ(saveNoticeText(s.world().store()),
              "progress is not being saved: the disk holding /saves/progress.db is full");
  }
  disk.full = false;
  s.stepOnce();
  EXPECT_EQ(saveNoticeText(s.world().store()), "");
}

// A save the system will not let the game write (immutable for root, no write permission
// otherwise): sim plays it, says why in plain words naming the file, and exits 1.
TEST(SaveNotice, SimOnAReadOnlySaveSaysWhyAndExitsWithOne) {
  fs::path dir = scratch("read_only");
  std::string save = (dir / "progress.db").string();
  ASSERT_EQ(tt::test::runProgram("sim --seconds 2 --scene " + kOneLine + " --save " + save).rc, 0);
  bool immutable = std::system(("chattr +i '" + save + "' 2>/dev/null").c_str()) == 0;
  if (!immutable) fs::permissions(save, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (::access(save.c_str(), W_OK) == 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "cannot make a file read-only here";
  }
  fs::path err = dir / "stderr.txt";
  auto ran = tt::test::runProgram("sim --seconds 20 --autopilot --json --scene " + kOneLine + " --save " + save, "",
                                  err.string());
  if (immutable) {
    EXPECT_EQ(std::system(("chattr -i '" + save + "'").c_str()), 0);
  }
  EXPECT_EQ(ran.rc, 1);
  EXPECT_NE(ran.out.find("\"store\""), std::string::npos) << "the summary is still printed";
  std::string said = slurp(err);
  EXPECT_NE(said.find("progress is not being saved: " + save), std::string::npos) << said;
  EXPECT_NE(said.find(immutable ? "immutable" : "permission"), std::string::npos) << said;
  fs::remove_all(dir);
}

TEST(SaveNotice, SimRefusesASaveThatAnotherGameHasOpen) {
  fs::path dir = scratch("in_use");
  std::string save = (dir / "progress.db").string();
  fs::path err = dir / "stderr.txt";
  {
    auto holder = makeSqliteBackend(save);  // this test process plays the other game
    auto ran = tt::test::runProgram("sim --seconds 2 --scene " + kOneLine + " --save " + save, "", err.string());
    EXPECT_EQ(ran.rc, 1);
    std::string said = slurp(err);
    EXPECT_NE(said.find(save + " is already open in another game (process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << said;
  }
  EXPECT_EQ(tt::test::runProgram("sim --seconds 2 --scene " + kOneLine + " --save " + save).rc, 0)
      << "free again once the other game closed it";
  fs::remove_all(dir);
}
