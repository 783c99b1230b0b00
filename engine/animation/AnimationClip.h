#pragma once
// AnimationClip: a named piece of animation of a given length, played by the
// legacy Animation component (`engine.AnimationClip` for scripts). Clips
// carry their timing only (length and wrap mode); what they move is content
// the engine does not animate yet.
//
// Ownership: the engine owns the object; components hold it through Refs.
#include <string>

#include "engine/core/Object.h"

namespace engine {

enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

class AnimationClip : public Object {
 public:
  explicit AnimationClip(std::string name = {}, float length = 1, WrapMode wrapMode = WrapMode::Default);

  float length() const { return length_; }
  void set_length(float v);
  WrapMode wrapMode() const { return wrapMode_; }
  void set_wrapMode(WrapMode m) { wrapMode_ = m; }
  bool legacy() const { return true; }

 private:
  float length_;
  WrapMode wrapMode_;
};

}  // namespace engine
