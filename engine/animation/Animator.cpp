/*
 * Picks a current state from named float parameters and plays that state's frames on the object's
 * SpriteRenderer. SetFloat and AddState both end in ChooseState, which enters a state and resets
 * stateTime_; Update advances that time and ShowFrame turns it into a frame index. SetStateFrames
 * looks the state up by name, so AddState has to come first or the frames are dropped.
 */
#include "engine/animation/Animator.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/time/Time.h"

namespace engine {

float Animator::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Animator::SetFloat(const std::string& name, float value) {
  floats_[name] = value;
  ChooseState();
}

// The pointer goes into states_, so it holds only until the next push_back there.
Animator::State* Animator::FindState(const std::string& name) {
  for (State& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::AddState(const std::string& name, const std::string& parameter, float min, float max) {
  State* s = FindState(name);
  if (!s) {
    states_.push_back({});
    s = &states_.back();
    s->name = name;
  }
  s->parameter = parameter;
  s->min = min;
  s->max = max;
  // An unset parameter reads as 0, so a range such as [0, 1) can make the new state current at
  // once.
  ChooseState();
}

void Animator::SetStateFrames(const std::string& name, std::vector<Ref<Sprite>> frames, float framesPerSecond) {
  State* s = FindState(name);
  if (!s) return;
  s->frames = std::move(frames);
  s->framesPerSecond = framesPerSecond;
  if (name == current_) ShowFrame();
}

void Animator::ChooseState() {
  for (const State& s : states_) {
    const float v = GetFloat(s.parameter);
    // Written as a negated test so that a NaN parameter matches no state.
    if (!(v >= s.min && v < s.max)) continue;
    // Staying in the same state keeps stateTime_, so repeated SetFloat calls don't restart its
    // frames.
    if (s.name != current_) {
      current_ = s.name;
      stateTime_ = 0;
      ShowFrame();
    }
    return;
  }
}

void Animator::ShowFrame() {
  State* s = FindState(current_);
  if (!s || s->frames.empty()) return;
  auto* renderer = GetComponent<SpriteRenderer>();
  if (!renderer) return;
  const double fps = s->framesPerSecond > 0 ? s->framesPerSecond : 0;
  // With 4 frames at 10 per second, 0.35 s gives index 3 and 0.45 s gives 4 % 4 = 0. A rate that
  // isn't positive stays on frame 0.
  const auto index = static_cast<size_t>(std::floor(stateTime_ * fps)) % s->frames.size();
  renderer->set_sprite(s->frames[index].get());
}

void Animator::Update() {
  stateTime_ += Time::deltaTime();
  ShowFrame();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Animator>("engine", "Animator")
      .Base<Behaviour>()
      .Method("SetFloat", &Animator::SetFloat, {"name", "value"})
      .Method("GetFloat", &Animator::GetFloat, {"name"})
      .Method("AddState", &Animator::AddState, {"name", "parameter", "min", "max"})
      .Method("SetStateFrames",
              [](Animator& a, const std::string& name, const std::vector<Sprite*>& frames, float fps) {
                std::vector<Ref<Sprite>> refs;
                for (Sprite* s : frames) refs.emplace_back(s);
                a.SetStateFrames(name, std::move(refs), fps);
              },
              {"name", "frames", "framesPerSecond"})
      .Property("currentState", [](const Animator& a) { return a.currentState(); })
      .Property("stateTime", &Animator::stateTime);
}
