/*
 * Sets up a clip from a name and a length, and registers the class so that scripts can create one
 * from the same two values.
 */
#include "engine/video/VideoClip.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"

namespace engine {

// A NaN, infinite or negative length becomes 0, which VideoPlayer::Update takes as a time line
// without an end.
VideoClip::VideoClip(std::string name, double length) : length_(std::isfinite(length) && length > 0 ? length : 0) {
  set_name(std::move(name));
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<VideoClip>("engine", "VideoClip")
      .Constructor([](const std::string& name, double length) { return MakeRef<VideoClip>(name, length); },
                   {Arg("name", std::string()), Arg("length", 0.0)})
      .Property("length", &VideoClip::length);
}
