/*
 * Keeps one playback state per clip name and decides which of them runs. Play finds a state,
 * disables the others and enables it; Update then moves the states on each frame, and a state may
 * disable itself at its end. The enabled flag on the states is the sole record of playing, so a
 * script that sets it directly also changes what isPlaying reports.
 */
#include "engine/animation/Animation.h"

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"

namespace engine {

void Animation::set_clip(AnimationClip* c) {
  clip_ = c;
  // Play() looks the default clip up by name, so the list needs a state for it. One already held
  // under that name is kept, with its time and speed.
  if (c && !GetState(c->name())) AddClip(c, c->name());
}

void Animation::AddClip(AnimationClip* clip, const std::string& name) {
  if (!clip) return;
  // Keeps names unique: the old state under this name goes, and the new one starts disabled at
  // time 0.
  RemoveClip(name);
  auto state = std::make_shared<AnimationClipState>(name, Ref<AnimationClip>(clip));
  // The clip's own wrap mode wins and the component's only replaces Default. It is read once here,
  // so a later set_wrapMode on the component leaves existing states as they are.
  if (state->wrapMode() == WrapMode::Default) state->set_wrapMode(wrapMode_);
  states_.push_back(std::move(state));
}

void Animation::RemoveClip(const std::string& name) {
  std::erase_if(states_, [&](const auto& s) { return s->name() == name; });
}

std::shared_ptr<AnimationClipState> Animation::GetState(const std::string& name) const {
  for (const auto& s : states_)
    if (s->name() == name) return s;
  return nullptr;
}

// A ClampForever state resting at its end still counts, since it stays enabled.
bool Animation::isPlaying() const {
  for (const auto& s : states_)
    if (s->enabled()) return true;
  return false;
}

bool Animation::IsPlaying(const std::string& name) const {
  auto s = GetState(name);
  return s && s->enabled();
}

bool Animation::Play() {
  if (!clip_) return false;
  return Play(clip_->name());
}

bool Animation::Play(const std::string& name) {
  std::shared_ptr<AnimationClipState> state = GetState(name);
  if (!state) {
    Debug::LogError(Format("Animation.Play: no clip named \"{0}\" on {1}", name,
                           gameObject() ? gameObject()->name() : std::string()));
    return false;
  }
  // Reached only once the name is found, so a failed Play leaves the current clip running. The
  // others keep their time, unlike after Stop.
  for (const auto& s : states_)
    if (s != state) s->set_enabled(false);
  // Backward playback starts at the far end: speed -1 and length 2 give a start time of 2.
  state->set_time(state->speed() < 0 ? state->length() : 0);
  state->set_enabled(true);
  return true;
}

void Animation::Stop() {
  for (const auto& s : states_) {
    s->set_enabled(false);
    s->set_time(0);
  }
}

void Animation::Stop(const std::string& name) {
  if (auto s = GetState(name)) {
    s->set_enabled(false);
    s->set_time(0);
  }
}

void Animation::OnEnable() {
  if (playAutomatically_ && clip_) Play();
}

void Animation::Update() {
  const float dt = Time::deltaTime();
  // A copy: nothing here changes the list, but a state's owner may (scripts).
  std::vector<std::shared_ptr<AnimationClipState>> states = states_;
  for (const auto& s : states) s->Advance(dt);
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Animation>("engine", "Animation")
      .Base<Behaviour>()
      .Property("clip", &Animation::clip, &Animation::set_clip)
      .Property("playAutomatically", &Animation::playAutomatically, &Animation::set_playAutomatically)
      .Property("wrapMode", &Animation::wrapMode, &Animation::set_wrapMode)
      .Property("isPlaying", &Animation::isPlaying)
      .Method("AddClip", &Animation::AddClip, {"clip", "newName"})
      .Method("RemoveClip", &Animation::RemoveClip, {"clipName"})
      .Method("GetClipCount", &Animation::GetClipCount)
      .Method("GetState", &Animation::GetState, {"name"})
      .Method("Play", Overload<>(&Animation::Play))
      .Method("Play", Overload<const std::string&>(&Animation::Play), {"animation"})
      .Method("IsPlaying", &Animation::IsPlaying, {"name"})
      .Method("Stop", Overload<>(&Animation::Stop))
      .Method("Stop", Overload<const std::string&>(&Animation::Stop), {"name"});
}
