/*
 * Runs two startup components inside a TestWorld and reads the results from the world's analytics
 * and audio services. On iOS the first must ask about tracking and start analytics only once the
 * answer comes; on the other platforms tried here it starts without asking. The second must leave
 * five playable sounds in the audio library. Each case builds its own world, so counters and clips
 * start afresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/sound_clips.h"
#include "core/startup.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

TEST(MyScript, OffIosAnalyticsStartsOnceBeforeTheFirstFrameWithoutAPrompt) {
  for (Platform p : {Platform::Desktop, Platform::Android, Platform::WebGL}) {
    SCOPED_TRACE(platformName(p));
    TestWorld t(1, p);
    t.add<MyScript>(t.object("Startup"));
    EXPECT_EQ(t.world().analytics().initializeCount(), 0) << "not at creation";
    t.frame();
    EXPECT_EQ(t.world().analytics().initializeCount(), 1);
    t.advance(2);
    EXPECT_EQ(t.world().analytics().initializeCount(), 1);
    EXPECT_EQ(t.world().analytics().requestCount(), 0);
  }
}

class MyScriptOnIos : public ::testing::TestWithParam<TrackingAnswer> {};

// Each answer listed in the instantiation below runs this in a world of its own; a refusal must
// start analytics just as consent does.
TEST_P(MyScriptOnIos, AsksFirstAndStartsAnalyticsOnceWhateverTheAnswer) {
  TestWorld t(1, Platform::IPhonePlayer);
  MyScript& script = t.add<MyScript>(t.object("Startup"));
  Analytics& a = t.world().analytics();
  t.advance(1);
  EXPECT_EQ(a.requestCount(), 1);
  EXPECT_EQ(a.initializeCount(), 0) << "waits for the answer";

  a.answer(GetParam());
  // Read without a frame in between: the answer itself must trigger the start, not the next
  // update.
  EXPECT_EQ(a.initializeCount(), 1);
  // A second answer (a platform calling back twice) does not start it again.
  script.OnAuthorized();
  t.advance(1);
  EXPECT_EQ(a.initializeCount(), 1);
  EXPECT_EQ(a.requestCount(), 1);
}

TEST(MyScript, AnAnswerArrivingAfterTheScriptIsGoneReachesNobody) {
  for (bool removeOnly : {false, true}) {
    SCOPED_TRACE(removeOnly ? "component removed" : "object destroyed");
    TestWorld t(1, Platform::IPhonePlayer);
    GameObject& o = t.object("Startup");
    MyScript& script = t.add<MyScript>(o);
    // The request has to be pending before the script goes, or the late answer would test nothing.
    t.frame();
    Analytics& a = t.world().analytics();
    ASSERT_TRUE(a.hasPendingRequest());
    if (removeOnly) t.world().removeComponent(&script);
    else t.world().destroy(&o);
    EXPECT_FALSE(a.hasPendingRequest());
    a.answer(TrackingAnswer::Authorized);  // the prompt closes late: must not touch freed memory
    EXPECT_EQ(a.initializeCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, MyScriptOnIos,
                         ::testing::Values(TrackingAnswer::NotDetermined, TrackingAnswer::Restricted,
                                           TrackingAnswer::Denied, TrackingAnswer::Authorized));

TEST(Audiomanager, NamesFiveSynthesisedClipsThatAreShortAndWithinRange) {
  TestWorld t;
  GameObject& o = t.object("Audio");
  AudioSource& src = t.add<AudioSource>(o);
  Audiomanager& am = t.add<Audiomanager>(o);
  am.source = &src;
  t.frame();

  ASSERT_GE(am.audioclips.size(), 5u);
  for (const AudioClip& clip : am.audioclips) {
    SCOPED_TRACE(clip.name);
    const std::vector<float>* s = t.world().audio().find(clip.name);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->empty());
    EXPECT_LE(s->size(), size_t(AudioLibrary::kSampleRate));  // game sounds: a second at most
    float peak = 0;
    for (float v : *s) {
      // std::max(peak, NaN) returns peak, so without this a NaN sample would slip past the range
      // checks below.
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.1f) << "audible";
  }
  // Both lookups are dereferenced directly because the loop above has already ended the test on a
  // missing clip.
  EXPECT_LT(t.world().audio().find(am.audioclips[0].name)->size(),
            t.world().audio().find(am.audioclips[4].name)->size())
      << "the tick is shorter than the unlock chime";

  // How users play a clip: put it on the source and play.
  am.source->clip = am.audioclips[4];
  am.source->play();
  ASSERT_EQ(t.world().audio().played.size(), 1u);
  EXPECT_EQ(t.world().audio().played[0].clip, am.audioclips[4].name);
}

TEST(Audiomanager, KeepsClipsTheLibraryAlreadyHas) {
  TestWorld t;
  t.world().audio().add(gameClipNames()[0], {0.25f, -0.25f});
  t.add<Audiomanager>(t.object("Audio"));
  // Two samples still there means the clip added beforehand was not overwritten, while index 4
  // shows that a missing one was filled in. No frame runs here, so this has to happen as the
  // component is added.
  EXPECT_EQ(t.world().audio().find(gameClipNames()[0])->size(), 2u);
  EXPECT_NE(t.world().audio().find(gameClipNames()[4]), nullptr);
}

}  // namespace
}  // namespace tt
