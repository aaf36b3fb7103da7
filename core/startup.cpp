#include "core/startup.h"

#include "core/sound_clips.h"
#include "host/world.h"

namespace tt {

void MyScript::start() {
  // iOS needs the user's tracking answer before analytics may start; the answer calls back.
  if (world().platform() == Platform::IPhonePlayer) world().analytics().requestTrackingAuthorization(this);
  else initializeAnalytics();
}

void MyScript::onDestroy() { world().analytics().cancelTrackingRequest(this); }

void MyScript::initializeAnalytics() {
  if (initialized_) return;
  initialized_ = true;
  world().analytics().initialize();
}

Audiomanager::Audiomanager() {
  // By default the clips are the synthesised game sounds; a scene may list its own.
  for (const auto& name : gameClipNames()) audioclips.push_back(AudioClip{name});
}

void Audiomanager::awake() { addGameClips(world().audio()); }

}  // namespace tt
