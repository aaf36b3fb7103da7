// Start-up: the analytics service (asking for tracking consent on iOS first) and the game's
// shared sound clips with the one source they play through.
#pragma once
#include <vector>

#include "host/component.h"
#include "host/fields.h"
#include "host/frontend.h"
#include "host/handles.h"
#include "host/services.h"

namespace tt {

class MyScript : public ComponentT<MyScript>, public TrackingAuthorizationListener {
 public:
  static constexpr const char* kTypeName = "MyScript";

  void start() override;
  // An unanswered tracking request must not call back into a destroyed component.
  void onDestroy() override;

  // Whatever the user answers, analytics starts.
  void OnNotDetermined() override { initializeAnalytics(); }
  void OnRestricted() override { initializeAnalytics(); }
  void OnDenied() override { initializeAnalytics(); }
  void OnAuthorized() override { initializeAnalytics(); }

 private:
  void initializeAnalytics();
  bool initialized_ = false;  // once per run, even if an answer arrives twice
};

// Users find the single Audiomanager, put audioclips[i] on source and play it.
// Clip 0 is a tick, clip 4 an unlock chime.
class Audiomanager : public ComponentT<Audiomanager> {
 public:
  static constexpr const char* kTypeName = "Audiomanager";

  std::vector<AudioClip> audioclips;
  Ref<AudioSource> source;

  Audiomanager();
  void fields(FieldVisitor& v) override {
    v("audioclips", audioclips);
    v("source", source);
  }
  void awake() override;
};

}  // namespace tt
