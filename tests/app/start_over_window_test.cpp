// Start over in the real window under Xvfb, driven by mouse events at given frames (--input): the
// gear, the question and the answer as a player clicks them, on a save grown by the autopilot.
// What must hold: the old save kept aside exactly as the old town closed it, a town that is fresh
// on disk and on screen (nothing of the old one left in memory), a second start over replacing the
// copy kept aside, and a cancelled one changing nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/render/settings_panel.h"
#include "core/save_keys.h"
#include "host/store.h"
#include "tests/app/run_program.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

using namespace tt;
using namespace tt::app;
namespace fs = std::filesystem;

namespace {

const std::string kTown = TT_SOURCE_DIR "/scenes/town.json";
constexpr int kW = 480, kH = 800;  // the window; Xvfb gives framebuffer pixels one for one
constexpr float kRatio = 1.5f;

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, StoreValue, std::less<>> storeOf(const fs::path& p) {
  return makeSqliteBackend(p.string())->load();
}

// A script of mouse events, built by clicking what the panel shows: the test keeps its own panel
// in step with the window's, so each click lands on the button as laid out on that screen.
struct Clicks {
  SettingsPanel panel;
  std::string lines;

  void event(int frame, const char* kind, float x, float y) {
    lines += std::to_string(frame) + " " + kind + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  // Down at `frame`, up at the next one.
  void click(int frame, float x, float y) {
    SettingsAction ignored;
    panel.press(x, y, kW, kH, kRatio, ignored);
    event(frame, "down", x, y);
    event(frame + 1, "up", x, y);
  }
  void gear(int frame) {
    SettingsPanel::Layout l = panel.layout(kW, kH, kRatio);
    click(frame, l.gearX, l.gearY);
  }
  void button(int frame, const std::string& label) {
    for (const SettingsPanel::Button& b : panel.layout(kW, kH, kRatio).buttons)
      if (b.label == label) return click(frame, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    ADD_FAILURE() << "the panel shows no '" << label << "' now";
  }
  // Steers from the middle of the lower half: the player walks right while the button is held.
  void walkRight(int from, int to) {
    event(from, "down", kW / 2.0f, kH * 0.75f);
    event(from + 1, "move", kW / 2.0f + 100, kH * 0.75f);
    event(to, "up", kW / 2.0f + 100, kH * 0.75f);
  }
  // The same clicks, only those before `frame` (a run that stops there).
  std::string before(int frame) const {
    std::string out, line;
    for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
      line = lines.substr(at, end - at);
      if (std::stoi(line) < frame) out += line + "\n";
    }
    return out;
  }
};

class StartOverWindow : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    if (!tt::test::haveXvfb()) {
      if (tt::test::onCi())
        FAIL() << "xvfb-run or xauth is missing, and CI needs the window test (tools/deps.sh installs them)";
      GTEST_SKIP() << "xvfb-run or xauth is missing: no display to test the window on";
    }
    dir = fs::temp_directory_path() / ("tt_start_over_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!HasFailure() && !dir.empty()) fs::remove_all(dir);
  }

  // Runs the window on `save` for `frames` frames with the script; the last frame goes to `png`.
  void play(const fs::path& save, int frames, const std::string& script, const fs::path& png) {
    static int run = 0;
    fs::path input = dir / ("input" + std::to_string(++run) + ".txt");
    std::ofstream(input) << "# frame event x y\n" << script;
    fs::path log = dir / ("play" + std::to_string(run) + ".log");
    std::string cmd = "xvfb-run -a -s '-screen 0 1280x1024x24' '" TT_BINARY_DIR "/tickettown' play --mute --scene '" +
                      kTown + "' --save '" + save.string() + "' --size " + std::to_string(kW) + "x" +
                      std::to_string(kH) + " --pixel-ratio 1.5 --frames " + std::to_string(frames) + " --input '" +
                      input.string() + "' --screenshot '" + png.string() + "' >'" + log.string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << log << ":\n" << bytesOf(log);
    std::string said = bytesOf(log);
    EXPECT_EQ(said.find("could not"), std::string::npos) << said;
  }

  // The save file as the town left it after `frames` frames of `script`, played on a copy.
  std::string closedAfter(const fs::path& save, int frames, const std::string& script) {
    fs::path copy = dir / "closed" / "progress.db";
    fs::remove_all(copy.parent_path());
    fs::create_directories(copy.parent_path());
    fs::copy_file(save, copy);
    play(copy, frames, script, dir / "closed.png");
    return bytesOf(copy);
  }

  // A brand-new town after `frames` frames without a touch: its save and its last frame.
  void freshTown(int frames, std::map<std::string, StoreValue, std::less<>>& store, std::string& shot) {
    fs::path save = dir / "fresh" / "progress.db";
    fs::remove_all(save.parent_path());
    fs::create_directories(save.parent_path());
    play(save, frames, "", dir / "fresh.png");
    store = storeOf(save);
    shot = bytesOf(dir / "fresh.png");
  }
};

// The screenshot's pixel at (x, y) is the danger button's red.
bool isRed(const fs::path& png, float x, float y) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  if (!px) {
    ADD_FAILURE() << "no readable PNG at " << png;
    return false;
  }
  int i = (std::clamp(int(y), 0, h - 1) * w + std::clamp(int(x), 0, w - 1)) * 3;
  bool red = px[i] > 150 && px[i + 1] < 60 && px[i + 2] < 70;
  stbi_image_free(px);
  return red;
}

bool boughtAnything(const std::map<std::string, StoreValue, std::less<>>& store) {
  for (const auto& [key, value] : store)
    if (key.find("Unlocked") != std::string::npos) return true;
  return false;
}

int32_t walletIn(const std::map<std::string, StoreValue, std::less<>>& store) {
  auto it = store.find(kWalletKey);
  return it == store.end() ? 0 : std::get<int32_t>(it->second);
}

}  // namespace

TEST_F(StartOverWindow, ClickingItThroughGivesAFreshTownAndKeepsTheOldSaveAsideTwiceOver) {
  fs::path save = dir / "progress.db", aside = dir / "progress.db.previous";
  tt::test::Ran grown = tt::test::runProgram("sim --seconds 300 --autopilot --seed 1 --save '" + save.string() + "'");
  ASSERT_EQ(grown.rc, 0);
  {
    auto old = storeOf(save);
    ASSERT_GT(walletIn(old), 0);
    ASSERT_TRUE(boughtAnything(old)) << "the autopilot's town bought nothing to start over from";
  }

  // The player walks (so the camera leads), opens the gear, asks, and confirms at frame 60.
  Clicks first;
  first.walkRight(2, 40);
  first.gear(48);
  first.button(52, "Start over...");
  first.button(56, "Keep my town");  // changes their mind once
  first.gear(60);
  first.button(64, "Start over...");
  const int confirm = 68, total = confirm + 40;
  first.button(confirm, "Start a new town");
  const std::string oldClosed = closedAfter(save, confirm, first.before(confirm));
  play(save, total, first.lines, dir / "after.png");

  EXPECT_TRUE(bytesOf(aside) == oldClosed) << "the save kept aside is not the old town as it closed";
  auto now = storeOf(save);
  EXPECT_EQ(walletIn(now), 0);
  EXPECT_FALSE(boughtAnything(now));
  // Fresh on disk and on screen: the same as a town that never had a past, frame for frame.
  std::map<std::string, StoreValue, std::less<>> fresh;
  std::string freshShot;
  freshTown(total - confirm, fresh, freshShot);
  EXPECT_TRUE(now == fresh) << "the new town's save differs from a fresh one's";
  EXPECT_TRUE(bytesOf(dir / "after.png") == freshShot) << "the new town is drawn unlike a fresh one";

  // Another day, another start over: the copy aside is now this town, the first one is gone.
  Clicks second;
  second.gear(2);
  second.button(6, "Start over...");
  second.button(10, "Start a new town");
  const std::string newClosed = closedAfter(save, 10, second.before(10));
  play(save, 20, second.lines, dir / "again.png");
  EXPECT_TRUE(bytesOf(aside) == newClosed) << "the second start over did not replace the copy aside";
  EXPECT_FALSE(bytesOf(aside) == oldClosed);
  EXPECT_EQ(walletIn(storeOf(save)), 0);
  for (const auto& f : fs::directory_iterator(dir))
    EXPECT_EQ(f.path().string().find("progress.db.previous-"), std::string::npos) << "left behind: " << f.path();
}

TEST_F(StartOverWindow, TheQuestionShowsAndCancellingOrClickingBesideTheCardChangesNothing) {
  fs::path save = dir / "progress.db", aside = dir / "progress.db.previous";
  ASSERT_EQ(tt::test::runProgram("sim --seconds 120 --autopilot --seed 2 --save '" + save.string() + "'").rc, 0);
  const std::string keptAside = "an earlier town";
  std::ofstream(aside, std::ios::binary) << keptAside;

  // Asked and left on the question: it shows, in red, and the town goes on untouched.
  Clicks asked;
  asked.gear(0);  // the very first frame: the press meets the gear where it is drawn
  asked.button(4, "Start over...");
  const SettingsPanel::Layout question = asked.panel.layout(kW, kH, kRatio);
  ASSERT_TRUE(question.open && !question.question.empty());
  std::string untouched = closedAfter(save, 8, "");
  play(save, 8, asked.lines, dir / "asked.png");
  EXPECT_TRUE(bytesOf(save) == untouched) << "asking changed the town";
  auto redAt = [&](const fs::path& png, const std::string& label) {
    for (const SettingsPanel::Button& b : question.buttons)
      if (b.label == label) return isRed(png, b.x0 + 6 * kRatio, (b.y0 + b.y1) / 2);
    ADD_FAILURE() << "no '" << label << "' in the question";
    return false;
  };
  EXPECT_TRUE(redAt(dir / "asked.png", "Start a new town")) << "the question is not on screen";

  // Asked, then a click beside the card: it closes unanswered.
  Clicks beside;
  beside.gear(0);
  beside.button(4, "Start over...");
  beside.click(8, 5, kH - 5);
  EXPECT_FALSE(beside.panel.isOpen());
  untouched = closedAfter(save, 20, "");
  play(save, 20, beside.lines, dir / "beside.png");
  EXPECT_TRUE(bytesOf(save) == untouched) << "the town did not go on as if nobody had asked";
  EXPECT_FALSE(redAt(dir / "beside.png", "Start a new town")) << "the question stayed";
  EXPECT_EQ(bytesOf(aside), keptAside);
}
