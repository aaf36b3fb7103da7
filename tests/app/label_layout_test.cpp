// The drawn frame's words, as the renderer places and measures them (no GL; the shipped font's own
// advances): out of the HUD band, inside the screen and off the player, upright and sideways, over
// a town the autopilot has grown; and the views an upright phone gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/autopilot.h"
#include "app/render/baked_font.h"
#include "app/render/camera.h"
#include "app/render/label_layout.h"
#include "app/sim_run.h"
#include "core/gamemanager.h"
#include "host/object.h"
#include "host/world.h"

using namespace tt;
using namespace tt::app;

namespace {

const std::string kTown = TT_SOURCE_DIR "/scenes/town.json";
constexpr float kRatio = 2;

// The font the game ships, measured as the text drawing measures it.
const BakedFont& shippedFont() {
  static BakedFont font;
  if (!font.loaded()) {
    std::string error;
    if (!font.load(defaultFontPath(), error)) ADD_FAILURE() << error;
  }
  return font;
}

float drawnWidth(std::string_view text, float px) { return shippedFont().width(text, px); }

struct Screen {
  const char* name;
  int w, h;  // framebuffer pixels of a phone at ratio 2
  CameraLead lead;
};

std::string describe(const PlacedBadge& p) {
  std::ostringstream s;
  s << '"' << p.badge.text << "\" at (" << p.rect.x0 << ", " << p.rect.y0 << ")-(" << p.rect.x1 << ", " << p.rect.y1
    << ")";
  return s.str();
}

LabelLayout layoutOn(World& world, Screen& s) {
  s.lead.update(world);
  View v = sceneView(world, s.w, s.h, s.lead.offset());
  LabelLayout out;
  layoutLabels(world, v, kRatio, drawnWidth, out);
  return out;
}

void setWallet(SimRun& run, int32_t amount) {
  run.world().store().setInt(kWalletKey, amount);
  run.frame();  // the wallet mirror follows within the frame
}

}  // namespace

TEST(BakedFont, MeasuresTheShippedLettersAndRefusesWhatIsNotAFont) {
  const BakedFont& f = shippedFont();
  ASSERT_TRUE(f.loaded());
  // Proportional letters, additive, and scaled with the height.
  EXPECT_GT(f.width("W", 20), 1.5f * f.width("i", 20));
  EXPECT_FLOAT_EQ(f.width("150", 20), f.width("1", 20) + f.width("50", 20));
  EXPECT_NEAR(f.width("TICKETS", 40), 2 * f.width("TICKETS", 20), 1e-3f);
  EXPECT_FLOAT_EQ(f.width("\xc3\xa9", 20), 2 * f.width("?", 20)) << "outside ASCII each byte draws as '?'";
  EXPECT_EQ(f.width("", 20), 0);
  EXPECT_GT(f.width("8", 100), 50) << "the bold digits are wider than half their height";

  std::string notFont = std::string(TT_BINARY_DIR) + "/label_not_a_font.ttf";
  {
    std::FILE* out = std::fopen(notFont.c_str(), "w");
    std::fputs("hello", out);
    std::fclose(out);
  }
  struct Case {
    std::string path, says;
  };
  for (const Case& c : {Case{"/no/such/font.ttf", "cannot open"}, Case{notFont, "not a TrueType font"}}) {
    BakedFont bad;
    std::string error;
    EXPECT_FALSE(bad.load(c.path, error));
    EXPECT_FALSE(bad.loaded());
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(bad.width("150", 20), 0);
  }
}

TEST(LabelLayout, GrownTownKeepsEveryLabelOutOfTheHudBandOnScreenAndOffThePlayer) {
  SimRun run({kTown, 1, true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  while (!run.unsold().empty() && run.time() < 3600) run.frame();
  ASSERT_TRUE(run.unsold().empty()) << "the town did not grow";
  Screen screens[] = {{"portrait", 780, 1688, {}}, {"landscape", 1688, 780, {}}};
  int shown[2] = {0, 0};
  for (int frame = 0; frame < 600; ++frame) {
    run.frame();
    for (int i = 0; i < 2; ++i) {
      Screen& s = screens[i];
      LabelLayout l = layoutOn(run.world(), s);
      ScreenRect screen{0, 0, float(s.w), float(s.h)};
      for (const PlacedBadge& p : l.badges) {
        ++shown[i];
        ASSERT_FALSE(p.rect.intersects(l.band))
            << s.name << " frame " << frame << ": " << describe(p) << " in the HUD band";
        ASSERT_TRUE(p.rect.x0 >= 0 && p.rect.x1 <= screen.x1 && p.rect.y1 <= screen.y1)
            << s.name << " frame " << frame << ": " << describe(p) << " cut at the screen edge";
        ASSERT_FALSE(p.rect.intersects(l.player))
            << s.name << " frame " << frame << ": " << describe(p) << " covers the player";
      }
      for (const PlacedRing& r : l.rings)
        ASSERT_GE(r.y - r.radius, l.band.y1) << s.name << " frame " << frame << ": a progress ring in the HUD band";
    }
  }
  // Not vacuous: the grown town shows words in both framings.
  EXPECT_GT(shown[0], 100);
  EXPECT_GT(shown[1], 100);
}

TEST(LabelLayout, AnOffScreenPriceShowsAtTheEdgeOnlyWhenTheWalletCoversIt) {
  SimRun run({kTown, 1, false, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  run.frame();
  Screen portrait{"portrait", 780, 1688, {}};
  auto line2Price = [&](const LabelLayout& l) -> const PlacedBadge* {
    for (const PlacedBadge& p : l.badges)
      if (p.badge.price && p.badge.text == "500") return &p;  // the line 2 area, far east of the start
    return nullptr;
  };
  struct Case {
    int32_t wallet;
    bool shown;
  };
  for (Case c : {Case{0, false}, Case{499, false}, Case{500, true}, Case{5000, true}}) {
    setWallet(run, c.wallet);
    LabelLayout l = layoutOn(run.world(), portrait);
    const PlacedBadge* p = line2Price(l);
    ASSERT_EQ(p != nullptr, c.shown) << "wallet " << c.wallet;
    if (!p) continue;
    EXPECT_TRUE(p->pinned);
    EXPECT_NEAR(p->rect.x1, float(portrait.w) - 4 * kRatio, 1.0f) << "held at the right edge, towards it";
    EXPECT_FALSE(p->rect.intersects(l.band));
  }
}

TEST(CameraFraming, UprightScreensShowARoomAcrossAndSidewaysOnesKeepTheirView) {
  SimRun run({kTown, 1, false, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  run.run(1.0);
  const GameObject* player = nullptr;
  run.world().forEachActiveInScene([&](GameObject& o) {
    if (o.tag == "Player") player = &o;
    return !player;
  });
  ASSERT_NE(player, nullptr);
  Vec3 at = player->position();
  // World units across the screen at the player's depth: where a point 1 unit to its side lands.
  auto across = [&](int w, int h) {
    View v = sceneView(run.world(), w, h);
    float x0, y0, d0, x1, y1, d1;
    EXPECT_TRUE(v.project(at, x0, y0, d0));
    EXPECT_TRUE(v.project(at + Vec3{1, 0, 0}, x1, y1, d1));
    return float(w) / (x1 - x0);
  };
  EXPECT_GE(across(780, 1688), 25.0f) << "an upright phone shows a whole room (24 units) and its walls";
  EXPECT_GE(across(1688, 780), 40.0f) << "sideways the view is as wide as the scene's camera makes it";
  // The same scale either way round: a figure is as big upright as sideways.
  EXPECT_NEAR(across(780, 1688) / 780.0f, across(1688, 780) / 1688.0f, 0.005f);
}
