#pragma once
// VideoClip: a video asset by name and length (`engine.VideoClip` for
// scripts). The engine does not decode video; a clip carries what a player
// needs to keep time.
//
// Ownership: the engine owns the object; players hold it through Refs.
#include <string>

#include "engine/core/Object.h"

namespace engine {

class VideoClip : public Object {
 public:
  explicit VideoClip(std::string name = {}, double length = 0);
  double length() const { return length_; }

 private:
  double length_;
};

}  // namespace engine
