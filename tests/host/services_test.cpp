// Small services (random numbers, log, analytics) and the values the front ends read.
#include "host/services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "host/frontend.h"
#include "tests/support/fixture.h"

using namespace tt;

namespace {
// NaN compares unequal to everything, itself included, so these tests feed it in as input and
// expect a finite result back.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

TEST(Random, IsThePcg32ReferenceSequence) {
  // The first outputs of the PCG32 reference demo (seed 42, stream 54), two per next().
  Random r(42);
  // Each 64-bit value is two consecutive 32-bit outputs with the earlier one in the high half:
  // 0xa15c02b7 comes first, then 0x7b47f409. Swapping the halves would fail here even with a
  // correct generator.
  EXPECT_EQ(r.next(), 0xa15c02b77b47f409ULL);
  EXPECT_EQ(r.next(), 0xba1d333083d2f293ULL);
}

TEST(Random, SameSeedSameSequenceOtherSeedOtherSequence) {
  Random a(7), b(7), c(8);
  std::vector<int32_t> sa, sb, sc;
  for (int i = 0; i < 50; ++i) {
    sa.push_back(a.range(0, 1000));
    sb.push_back(b.range(0, 1000));
    sc.push_back(c.range(0, 1000));
  }
  EXPECT_EQ(sa, sb);
  // Fifty draws are compared because a single draw out of 1000 values could coincide for two
  // seeds. The seeds are fixed, so the outcome is the same on every run.
  EXPECT_NE(sa, sc);
  a.reseed(7);
  // By now a has drawn 50 numbers, so matching sa[0] shows that reseeding also resets the position
  // in the sequence.
  EXPECT_EQ(a.range(0, 1000), sa[0]);  // reseeding starts the sequence over
}

TEST(Random, IntegerRangeExcludesTheMaximum) {
  struct Case {
    int32_t min, max;
    std::set<int32_t> expected;
  };
  const Case cases[] = {
      {0, 1, {0}},  {0, 3, {0, 1, 2}}, {-2, 2, {-2, -1, 0, 1}}, {5, 5, {5}},  // empty range: the minimum
      {5, -9, {5}},                                                           // reversed range: the minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    Random r(3);
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i) seen.insert(r.range(c.min, c.max));
    // Comparing whole sets checks two things at once: no draw falls outside the range, and each
    // permitted value turns up. With at most four values, 400 draws leave practically no chance of
    // missing one.
    EXPECT_EQ(seen, c.expected);
  }
  // The widest range neither overflows nor leaves it.
  Random r(11);
  // The width, hi - lo, is 4294967295, which does not fit in int32_t; computing it in that type
  // would overflow.
  constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  bool negative = false, positive = false;
  for (int i = 0; i < 200; ++i) {
    int32_t v = r.range(lo, hi);
    EXPECT_LT(v, hi);
    (v < 0 ? negative : positive) = true;
  }
  // Seeing both signs rules out a range that has collapsed into one half of the span.
  EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatRangeIncludesBothEnds) {
  struct Case {
    float min, max;
  };
  // Reversed bounds such as {4, -4} cover the span between them, unlike the integer overload,
  // which returns its first argument for them. Equal bounds give that one value.
  for (const Case& c : {Case{0, 1}, Case{-3, 3}, Case{2.5f, 2.5f}, Case{1, 1e-7f}, Case{4, -4}}) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    Random r(5);
    float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    // The trackers start at the opposite ends, so the first draw replaces both of them.
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 2000; ++i) {
      float v = r.range(c.min, c.max);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // Spread over the whole range, not stuck at one end.
    EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f);
    // The margin is one percent of the width: for -3..3 the draws must reach down to -2.94 and up
    // to 2.94. For equal bounds the margin is zero and the single value meets it exactly.
    EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f);
  }
}

TEST(Log, KeepsLinesCountsThemEchoesThemAndStaysBounded) {
  Log log;
  std::vector<std::string> echoed;
  // The line arrives as a string_view, so it is copied into a string that stays valid after the
  // callback returns.
  log.echo = [&](std::string_view l) { echoed.emplace_back(l); };
  log.write("Money");
  log.write("Spend");
  log.write("Money");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Money", "Spend", "Money"}));
  EXPECT_EQ(log.count("Money"), 2);
  EXPECT_EQ(log.count("Mon"), 0);  // whole lines only
  EXPECT_EQ(echoed.size(), 3u);

  // Clearing drops the kept lines but leaves the echo installed, which is why echoed goes on from
  // 3 to 1003.
  log.clear();
  log.maxKept = 20;
  for (int i = 0; i < 1000; ++i) log.write(std::to_string(i));
  EXPECT_LE(log.lines().size(), 20u);
  // The lower bound of 18 lets the log drop a few lines at a time, yet fails if trimming throws
  // away much more than it has to.
  EXPECT_GE(log.lines().size(), 18u);
  EXPECT_EQ(log.lines().back(), "999");  // the newest survive, the oldest go
  EXPECT_EQ(echoed.size(), 1003u);       // the echo sees every line
}

namespace {
struct Listener : TrackingAuthorizationListener {
  std::vector<std::string> calls;
  // When set, OnDenied calls back into Analytics while answer() is still running. Null keeps the
  // listener a plain recorder.
  Analytics* askAgain = nullptr;
  void OnNotDetermined() override { calls.push_back("NotDetermined"); }
  void OnRestricted() override { calls.push_back("Restricted"); }
  void OnDenied() override {
    calls.push_back("Denied");
    if (askAgain) askAgain->requestTrackingAuthorization(this);
  }
  void OnAuthorized() override { calls.push_back("Authorized"); }
};
}  // namespace

TEST(Analytics, AnswerGoesToThePendingListenerOnceAndOnlyToItsMatchingCallback) {
  const std::pair<TrackingAnswer, const char*> cases[] = {
      {TrackingAnswer::NotDetermined, "NotDetermined"},
      {TrackingAnswer::Restricted, "Restricted"},
      {TrackingAnswer::Denied, "Denied"},
      {TrackingAnswer::Authorized, "Authorized"},
  };
  for (auto [answer, name] : cases) {
    SCOPED_TRACE(name);
    Analytics a;
    Listener l;
    // This early answer must not be stored either, or the request that follows would not be
    // pending.
    a.answer(answer);  // nobody asked: nothing happens
    a.requestTrackingAuthorization(&l);
    EXPECT_TRUE(a.hasPendingRequest());
    a.answer(answer);
    a.answer(answer);  // the request was answered already
    EXPECT_EQ(l.calls, std::vector<std::string>{name});
    EXPECT_FALSE(a.hasPendingRequest());
    // Requests are counted, not answers: three answers were given here for one request.
    EXPECT_EQ(a.requestCount(), 1);
  }
  // A listener may ask again from inside its callback; that new request stays pending.
  Analytics a;
  Listener l;
  l.askAgain = &a;
  a.requestTrackingAuthorization(&l);
  // The pending listener has to be released before its callback runs. Released afterwards, the
  // request made inside OnDenied would be wiped out and the next check would fail.
  a.answer(TrackingAnswer::Denied);
  EXPECT_TRUE(a.hasPendingRequest());
  a.answer(TrackingAnswer::Authorized);
  EXPECT_EQ(l.calls, (std::vector<std::string>{"Denied", "Authorized"}));
}

TEST(Analytics, CancelledRequestIsNeverAnsweredAndOnlyItsOwnListenerCancels) {
  Analytics a;
  Listener asked, stranger;
  a.requestTrackingAuthorization(&asked);
  a.cancelTrackingRequest(&stranger);  // someone else's cancel leaves the request standing
  a.cancelTrackingRequest(nullptr);
  EXPECT_TRUE(a.hasPendingRequest());
  a.cancelTrackingRequest(&asked);
  EXPECT_FALSE(a.hasPendingRequest());
  a.answer(TrackingAnswer::Authorized);
  EXPECT_TRUE(asked.calls.empty());
  a.cancelTrackingRequest(&asked);         // twice is harmless
  a.requestTrackingAuthorization(&asked);  // and it may ask again
  a.answer(TrackingAnswer::Denied);
  EXPECT_EQ(asked.calls, std::vector<std::string>{"Denied"});
}

TEST(FrontEndValues, AnimatorReadsAbsentParametersAsFalseAndZero) {
  test::TestWorld tw;
  auto& anim = tw.add<Animator>(tw.object("Player"));
  EXPECT_FALSE(anim.getBool("Typing"));
  EXPECT_EQ(anim.getInteger("Stack"), 0);
  EXPECT_EQ(anim.getFloat("Speed"), 0.0f);
  anim.setBool("Typing", true);
  anim.setInteger("Stack", 3);
  anim.setFloat("Speed", 0.5f);
  EXPECT_TRUE(anim.getBool("Typing"));
  EXPECT_EQ(anim.getInteger("Stack"), 3);
  EXPECT_EQ(anim.getFloat("Speed"), 0.5f);
  EXPECT_FALSE(anim.getBool("Speed"));  // each kind has its own names
}

TEST(FrontEndValues, FillAmountStaysWithinZeroAndOne) {
  // NaN needs its own handling, since every ordering comparison with it is false and a plain clamp
  // can let it through.
  const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {-1, 0}, {1.5f, 1}, {kNaN, 0}, {kInf, 1}, {-kInf, 0}};
  test::TestWorld tw;
  auto& fill = tw.add<FillImage>(tw.object("Ring"));
  for (auto [in, out] : cases) {
    fill.setFillAmount(in);
    EXPECT_EQ(fill.fillAmount(), out) << "set " << in;
  }
}

TEST(FrontEndValues, JoystickKeepsFiniteDirectionsWithinLengthOne) {
  struct Case {
    Vec2 in, out;
  };
  // {3, 4} has length 5 and is scaled to {0.6, 0.8}, keeping its direction; {0.3, -0.4} has length
  // 0.5 and passes unchanged. One non-finite component zeroes the whole vector, including the
  // finite one.
  const Case cases[] = {
      {{0.3f, -0.4f}, {0.3f, -0.4f}},
      {{3, 4}, {0.6f, 0.8f}},
      {{kNaN, 1}, {0, 0}},
      {{1, kInf}, {0, 0}},
      {{0, 0}, {0, 0}},
  };
  test::TestWorld tw;
  auto& stick = tw.add<Joystick>(tw.object("Joystick"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y);
    tw.world().input().setJoystick(c.in);
    EXPECT_NEAR(stick.Horizontal(), c.out.x, 1e-6f);
    EXPECT_NEAR(stick.Vertical(), c.out.y, 1e-6f);
  }
}

// What a sound back end (OpenAL in the front ends) is told.
struct RecordingAudio : AudioBackend {
  // The vector belongs to the test because the library takes ownership of the back end; the test
  // reads the calls through its own copy of the pointer's target.
  std::vector<std::string>* calls;
  explicit RecordingAudio(std::vector<std::string>* c) : calls(c) {}
  void clipAdded(const std::string& name, const std::vector<float>& samples) override {
    calls->push_back("clip " + name + " " + std::to_string(samples.size()));
  }
  void play(const std::string& clip, const std::vector<float>* samples, float volume) override {
    // A null samples pointer means the library has no such clip. std::to_string prints six
    // decimals, hence "0.700000" in the expected calls.
    calls->push_back("play " + clip + (samples ? " " + std::to_string(samples->size()) : " missing") + " " +
                     std::to_string(volume));
  }
};

TEST(FrontEndValues, AudioSourcePlayIsCountedRecordedAndHandedToTheSoundBackEnd) {
  test::TestWorld tw;
  AudioLibrary& lib = tw.world().audio();
  lib.add("coin", std::vector<float>(10, 0.5f));
  EXPECT_EQ(lib.find("coin")->size(), 10u);
  EXPECT_EQ(lib.find("horn"), nullptr);
  auto& src = tw.add<AudioSource>(tw.object("Cash"));
  src.clip = {"coin"};
  src.play();  // the default back end is silent and must take it

  std::vector<std::string> calls;
  // A new back end is told of the clips already in the library, so "clip coin 10" is recorded
  // although coin was added earlier.
  lib.setBackend(std::make_unique<RecordingAudio>(&calls));
  lib.add("chime", std::vector<float>(3, 0.1f));
  src.volume = 0.7f;
  src.play();
  src.clip = {"horn"};  // not in the library: played as missing, not dropped
  src.volume = std::nanf("");
  src.play();
  src.volume = 3;
  src.play();
  // Volumes reach the back end within 0 and 1: NaN becomes 0 and 3 becomes 1. The first play is
  // absent because it went to the silent back end, yet it counts in playCount and history.
  EXPECT_EQ(calls, (std::vector<std::string>{"clip coin 10", "clip chime 3", "play coin 10 0.700000",
                                             "play horn missing 0.000000", "play horn missing 1.000000"}));
  EXPECT_EQ(src.playCount(), 4);
  EXPECT_EQ(src.history(), (std::vector<std::string>{"coin", "coin", "horn", "horn"}));
  ASSERT_EQ(lib.played.size(), 4u);
  EXPECT_EQ(lib.played[1].volume, 0.7f);
  tw.frame();
  EXPECT_TRUE(lib.played.empty()) << "each frame starts with no sounds recorded";

  lib.setBackend(nullptr);  // back to silence: the recorder hears nothing more
  src.play();
  // Still two clips and three plays, although the source has just played again.
  EXPECT_EQ(calls.size(), 5u);
  for (int i = 0; i < 1000; ++i) src.play();
  // The history is capped however often the source plays, 1005 times by now, and its last entry is
  // the newest.
  EXPECT_LE(src.history().size(), AudioSource::kHistoryKept);
  EXPECT_EQ(src.history().back(), "horn");
}
