/*
 * Steps through an array of sprites over time and shows the current one on a sprite renderer or an
 * image. Awake finds the target and the frame time, OnEnable resets, and Update passes the delta
 * time to Step. The controls mostly just set two shared fields: isplay says whether playing is
 * wanted, play_state which phase was reached. Step brings the two together on the next update, so
 * Play takes effect there and not at once.
 */
#include "src/ui/ImageAnimation.h"

#include <utility>

#include "engine/assets/Sprite.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"

void ImageAnimation::Awake() {
  sr = GetComponent<engine::SpriteRenderer>();
  img = GetComponent<engine::Image>();
  // Worked out once, so a later change of frame_number does not alter the speed by itself. At 10
  // frames per second this is 0.1.
  waittim = 1.0f / frame_number;
}

void ImageAnimation::OnEnable() { OnReset(); }

void ImageAnimation::Update() { Step(engine::Time::deltaTime()); }

void ImageAnimation::ShowFrame(int i) {
  // Also covers an empty array, for which Stop asks for frame 0 and StopOnLast for frame -1.
  if (i < 0 || i >= static_cast<int>(sprit_arr.size())) return;
  if (sr)
    sr->set_sprite(sprit_arr[i].get());
  else if (img)
    img->set_sprite(sprit_arr[i].get());
}

void ImageAnimation::OnReset() {
  index = 0;
  tim = 0;
  play_state = State::idle;
  isplay = false;
  if ((sr || img) && !sprit_arr.empty()) {
    ShowFrame(0);
    // play_state stays idle here; the first Step sees isplay and makes the change to playing.
    if (Play_Awake) isplay = true;
  }
}

void ImageAnimation::Play() { isplay = true; }

void ImageAnimation::PlayDo(std::function<void()> cb) {
  // Replaces the stored callback even when `cb` is empty, which clears it.
  onCompleteEvent = std::move(cb);
  isplay = true;
}

void ImageAnimation::SetOnComplete(std::function<void()> cb) { onCompleteEvent = std::move(cb); }

void ImageAnimation::Pause() {
  isplay = false;
  play_state = State::pause;
}

void ImageAnimation::Stop() {
  isplay = false;
  play_state = State::idle;
  index = 0;
  tim = 0;
  ShowFrame(0);
}

void ImageAnimation::Replay() {
  isplay = true;
  play_state = State::playing;
  index = 0;
  tim = 0;
}

void ImageAnimation::StopOnLast() { ShowFrame(static_cast<int>(sprit_arr.size()) - 1); }

void ImageAnimation::Step(float dt) {
  switch (play_state) {
    case State::pause:
      if (!isplay) return;
      play_state = State::playing;
      // The index is kept but the time is not, so the frame that was paused gets its full duration
      // again.
      tim = 0;
      break;
    case State::idle:
      if (!isplay) return;
      play_state = State::playing;
      index = 0;
      tim = 0;
      break;
    case State::playing:
      break;
  }
  if (!isplay) return;
  tim += dt;
  // With waittim 0.1 and steps of 0.04, tim reaches 0.04, 0.08 and 0.12; the third step moves on
  // one frame and tim restarts at 0, not 0.02.
  if (tim < waittim) return;
  ++index;
  tim = 0;
  const int frames = static_cast<int>(sprit_arr.size());
  if (condition == State1::once) {
    // With 3 sprites the index goes 1, 2, 3, and only 3 ends the play, so the last sprite also
    // stays for a full frame time before the callback.
    if (index < frames) {
      ShowFrame(index);
    } else {
      // The state is settled before the callback runs, so a callback that calls Play or Replay
      // starts a new run that nothing here overwrites.
      index = 0;
      isplay = false;
      play_state = State::idle;
      // Copied: the callback may replace itself.
      if (auto done = onCompleteEvent) done();
    }
  } else {
    if (index >= frames) index = 0;
    ShowFrame(index);
  }
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<ImageAnimation::State>("ImageAnimation", "State")
      .Member("idle", ImageAnimation::State::idle)
      .Member("playing", ImageAnimation::State::playing)
      .Member("pause", ImageAnimation::State::pause);
  EnumBuilder<ImageAnimation::State1>("ImageAnimation", "State1")
      .Member("once", ImageAnimation::State1::once)
      .Member("loop", ImageAnimation::State1::loop);
  ClassBuilder<ImageAnimation>("", "ImageAnimation")
      .Base<Behaviour>()
      .Field("condition", &ImageAnimation::condition)
      .Field("Play_Awake", &ImageAnimation::Play_Awake)
      .Field("play_state", &ImageAnimation::play_state)
      .Field("sr", &ImageAnimation::sr)
      .Field("img", &ImageAnimation::img)
      .Field("frame_number", &ImageAnimation::frame_number)
      .Field("sprit_arr", &ImageAnimation::sprit_arr)
      .Field("onCompleteEvent", &ImageAnimation::onCompleteEvent)
      .Field("index", &ImageAnimation::index)
      .Field("tim", &ImageAnimation::tim)
      .Field("waittim", &ImageAnimation::waittim)
      .Field("isplay", &ImageAnimation::isplay)
      .Method("OnReset", &ImageAnimation::OnReset)
      .Method("Play", &ImageAnimation::Play)
      .Method("PlayDo", &ImageAnimation::PlayDo, {"cb"})
      .Method("SetOnComplete", &ImageAnimation::SetOnComplete, {"cb"})
      .Method("Pause", &ImageAnimation::Pause)
      .Method("Stop", &ImageAnimation::Stop)
      .Method("Replay", &ImageAnimation::Replay)
      .Method("StopOnLast", &ImageAnimation::StopOnLast);
}
