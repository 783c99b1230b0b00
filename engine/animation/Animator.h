#pragma once
// Animator: the parameter-driven animation controller on a scene object.
// Scripts and controllers set named float parameters; states are chosen by
// them. Each state names one parameter and the range [min, max) of values
// it holds for; after every SetFloat the first state (in the order added)
// whose parameter lies in its range becomes the current one, and when none
// does the current state stays. A state may carry picture frames: while it
// is current the object's SpriteRenderer shows them in turn at
// `framesPerSecond` of game time, from the first frame each time the state
// is entered, repeating.
#include <map>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Animator : public Behaviour {
 public:
  void SetFloat(const std::string& name, float value);
  // 0 for a parameter never set.
  float GetFloat(const std::string& name) const;

  // Adds a state (a name already used replaces that state's condition).
  void AddState(const std::string& name, const std::string& parameter, float min, float max);
  void SetStateFrames(const std::string& name, std::vector<Ref<Sprite>> frames, float framesPerSecond);
  // The current state's name; empty before any state holds.
  const std::string& currentState() const { return current_; }
  // Seconds of game time since the current state was entered.
  float stateTime() const { return stateTime_; }

  void Update() override;

 private:
  struct State {
    std::string name;
    std::string parameter;
    float min = 0;
    float max = 0;
    std::vector<Ref<Sprite>> frames;
    float framesPerSecond = 10;
  };
  void ChooseState();
  void ShowFrame();
  State* FindState(const std::string& name);

  std::map<std::string, float> floats_;
  std::vector<State> states_;
  std::string current_;
  float stateTime_ = 0;
};

}  // namespace engine
