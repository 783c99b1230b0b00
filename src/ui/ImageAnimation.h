#pragma once
// ImageAnimation: plays an array of sprites as a frame animation on the
// object's sprite renderer, or else its UI image, once or in a loop.
//
// Each frame of the animation lasts at least 1 / frame_number seconds: a step
// that passes the frame time moves one frame on and drops the time beyond it.
// A one-shot play ends after the last frame with that frame still shown,
// goes idle and calls onCompleteEvent (which stays stored); a loop never ends.
// Pause keeps the frame; Play after a pause goes on from it.
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class Image;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class ImageAnimation : public engine::Behaviour {
 public:
  enum class State { idle = 0, playing = 1, pause = 2 };
  enum class State1 { once = 0, loop = 1 };

  State1 condition = State1::once;
  bool Play_Awake = false;
  State play_state = State::idle;
  engine::SpriteRenderer* sr = nullptr;
  engine::Image* img = nullptr;
  float frame_number = 60;
  std::vector<engine::Ref<engine::Sprite>> sprit_arr;
  std::function<void()> onCompleteEvent;
  int index = 0;
  float tim = 0;
  float waittim = 0;
  bool isplay = false;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void OnReset();
  void Play();
  void PlayDo(std::function<void()> cb);
  void SetOnComplete(std::function<void()> cb);
  void Pause();
  void Stop();
  void Replay();
  void StopOnLast();

  // One animation step of `dt` seconds (what Update does with the frame's
  // scaled delta time).
  void Step(float dt);

 private:
  void ShowFrame(int i);
};
