#pragma once
// VideoPlayerEx: video player helpers. A missing player does nothing;
// SetVideoClip is left without effect (clips are chosen in content files).
#include <string>

namespace engine {
class VideoPlayer;
}

class VideoPlayerEx {
 public:
  // Stops the player and takes its clip away.
  static void ClearVideoClip(engine::VideoPlayer* player);
  static void SetVideoClip(engine::VideoPlayer* player, const std::string& resPath);
};
